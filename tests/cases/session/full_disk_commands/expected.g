small
