#!/bin/sh
# Stands in for the I/O alarm device manager the alarms page starts: writes
# its arguments and the first line of its standard input (the password of
# LOGIN#<user>#-, if any) to $STAND_IN_LOG, then waits; SIGTERM writes TERM
# and ends it.
trap 'echo TERM >> "$STAND_IN_LOG"; exit 0' TERM
line=""
read -r line || true
{
    echo "args=$*"
    echo "stdin=$line"
} >> "$STAND_IN_LOG"
while :; do
    sleep 1 &
    wait $!
done
