#!/usr/bin/python3
"""RTSP peer for the camera control benchmark: one 1920x1080 H.264 stream at
25 frames per second on /h264. Prints "PORT=<n>" and runs until killed."""
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402


def main():
    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service("0")
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch("( videotestsrc is-live=true pattern=ball ! video/x-raw,width=1920,height=1080,framerate=25/1 "
                       "! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=50 bitrate=4000 "
                       "! rtph264pay name=pay0 pt=96 config-interval=1 )")
    # One pipeline per client: the server's shared media aborts the whole
    # process (an assertion in its rate query) when several clients set up
    # and leave one media at the same time on a busy machine.
    factory.set_shared(False)
    server.get_mount_points().add_factory("/h264", factory)
    if server.attach(None) == 0:
        return 1
    print(f"PORT={server.get_bound_port()}", flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
