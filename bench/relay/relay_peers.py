#!/usr/bin/python3
"""The two GStreamer RTSP servers of relay_bench, each its own process.

    relay_peers.py camera [--log FILE] [--size WxH] [--pattern NAME] [--kbps N] [--shared]
        One H.264 camera at /cam showing videotestsrc's pattern NAME (ball; snow makes a
        stream of the full bit rate, N kbit/s, 2048 by default). Appends a line to FILE for
        every RTSP client that connects, so the benchmark can count the
        camera connections each relay makes.

    relay_peers.py relay --source URL [--pidfile FILE] [--shared]
        The GStreamer relay to compare with: a shared media factory at /relay
        whose pipeline reads URL with rtspsrc, depayloads and payloads again
        (with --shared all its clients share one camera connection). Writes its
        process id to FILE, for the benchmark to read its CPU time.

Without --shared every client gets a pipeline, and an encoder, of its own
(see below). With --shared all clients of the mount read one pipeline, as
the benchmark needs: the camera encodes once, so the pictures the reference
client sees are the very ones the relays pass on, and each server spends
its CPU on fanning out, not on encoding per client. The benchmark's clients
join once and stay, which keeps clear of the shared media's fault.

Both print "PORT=<n>" once listening on an ephemeral loopback port and run
until killed.
"""
import argparse
import os
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
gi.require_version("GstRtsp", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402


def camera_launch(size, pattern, kbps):
    # One slice a picture: its slice then names the frame (the benchmark
    # matches frames by a hash of their last slice).
    width, height = size.split("x")
    return (f"( videotestsrc is-live=true pattern={pattern} ! video/x-raw,width={width},height={height},framerate=25/1 "
            "! x264enc tune=zerolatency sliced-threads=false speed-preset=ultrafast key-int-max=25 "
            f"bitrate={kbps} "
            "! rtph264pay name=pay0 pt=96 config-interval=1 )")


def relay_launch(source):
    # MRV_TEST_RELAY_HOLD_MS holds each frame that long: a relay that cannot
    # keep up, for the check that the benchmark then gives no ratio.
    hold = int(os.environ.get("MRV_TEST_RELAY_HOLD_MS", "0") or 0)
    held = f"! identity sleep-time={hold * 1000} " if hold > 0 else ""
    return (f"( rtspsrc location={source} latency=0 protocols=tcp ! rtph264depay {held}"
            "! rtph264pay name=pay0 pt=96 config-interval=1 )")


class OneMediaFactory(GstRtspServer.RTSPMediaFactory):
    """Every request of the mount shares one media: with the factory's own
    key the relay's rtspsrc was given a media, and an encoder, of its own,
    whose pictures no other client sees."""

    def do_gen_key(self, url):
        return "one"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["camera", "relay"])
    ap.add_argument("--log")
    ap.add_argument("--size", default="1280x720")
    ap.add_argument("--pattern", default="ball")
    ap.add_argument("--kbps", type=int, default=2048)
    ap.add_argument("--source")
    ap.add_argument("--pidfile")
    ap.add_argument("--shared", action="store_true")
    args = ap.parse_args()
    if args.mode == "relay" and not args.source:
        print("relay needs --source", file=sys.stderr)
        return 2

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service("0")
    factory = OneMediaFactory()
    factory.set_launch(camera_launch(args.size, args.pattern, args.kbps) if args.mode == "camera" else relay_launch(args.source))
    # By default one pipeline per client: the server's shared media aborts
    # the whole process (an assertion in its rate query) when several
    # clients set up and leave one media at the same time on a busy machine.
    factory.set_shared(args.shared)
    # Interleaved in the RTSP connection: no packet is lost on a loaded
    # machine, for either relay or the reference client.
    factory.set_protocols(GstRtsp.RTSPLowerTrans.TCP)
    server.get_mount_points().add_factory("/cam" if args.mode == "camera" else "/relay", factory)

    if args.log:
        def connected(_server, _client):
            with open(args.log, "a") as f:
                f.write("client\n")
        server.connect("client-connected", connected)

    if server.attach(None) == 0:
        print("cannot listen", file=sys.stderr)
        return 1
    if args.pidfile:
        with open(args.pidfile, "w") as f:
            f.write(f"{os.getpid()}\n")
    print(f"PORT={server.get_bound_port()}", flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
