#!/usr/bin/python3
"""The demo camera: a GStreamer RTSP server on 127.0.0.1 answering where the
camera driver of the make AXIS asks for its H.264 stream
(/axis-media/media.amp, any query), over RTP/UDP and interleaved TCP. Shows a
moving ball. Prints "PORT=<n>" once listening and runs
until killed.
"""
import argparse
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
gi.require_version("GstRtsp", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", default="0")
    args = ap.parse_args()

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(args.port)
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(
        "( videotestsrc is-live=true pattern=ball ! video/x-raw,width=640,height=360,framerate=25/1 "
        "! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 "
        "! rtph264pay name=pay0 pt=96 config-interval=1 )")
    # One pipeline per client: the server's shared media aborts the whole
    # process (an assertion in its rate query) when several clients set up
    # and leave one media at the same time on a busy machine.
    factory.set_shared(False)
    factory.set_protocols(GstRtsp.RTSPLowerTrans.UDP | GstRtsp.RTSPLowerTrans.TCP)
    server.get_mount_points().add_factory("/axis-media/media.amp", factory)
    if server.attach(None) == 0:
        print("the demo camera cannot listen: is the port taken?", file=sys.stderr)
        return 1
    print(f"PORT={server.get_bound_port()}", flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
