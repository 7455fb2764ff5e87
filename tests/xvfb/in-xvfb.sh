#!/bin/sh
# Runs a test program under its own Xvfb whose screen holds the game's 540 x 960 window.
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
