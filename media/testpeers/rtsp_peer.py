#!/usr/bin/python3
"""RTSP test peer on loopback: a GStreamer RTSP server with test pictures.

Mounts: /h264 (H.264), /h264main and /h264high (H.264 Main and High
profile, as most cameras send), /h265 (H.265), /mjpeg (JPEG), /av (H.264 +
PCMU audio), /avl16 (H.264 + L16 audio, a format cameras rarely send and the
suite has no code for), /mpeg4 (MPEG-4 part 2), /h263 (H.263 at 352x288, RFC 2190),
/still (H.264 of a picture that never moves: colour bars), /h264half (H.264 at
704x288, the half-height pictures of analogue encoders), /wide (H.264 at
640x360, a 16:9 stream). Serves RTP over UDP unicast, multicast (from an address
pool; needs a multicast route) and interleaved TCP, and accepts RTSP tunnelled
over HTTP on the same port. --auth basic|digest protects every mount with
user "user" and password "pass" (--user and --password give others).
--alias PATH=MOUNT (repeatable) serves the stream of MOUNT at PATH too, so a
camera's own path can be played; the query of a request plays no part in
which stream is served, so --log FILE writes one line "METHOD URI" per
request (the request URI as it arrived, query included) for the tests to
compare with what they asked for. Prints
"PORT=<n>" once listening on the ephemeral port it was given (0 by default)
and runs until killed.
"""
import argparse
import sys
import threading

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
gi.require_version("GstRtsp", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

VIDEO = "videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=25/1"
# A client may set up the video of a mount alone (as the relay does for an
# audio digit other than 1): the audio payloader is then left unlinked, and
# without this its source stops with "not-linked" and puts the whole media
# in error, which now and then ends the video before its first picture.
UNUSED_OK = "tee allow-not-linked=true"
MOUNTS = {
    "/h264": f"( {VIDEO} ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 "
             "! rtph264pay name=pay0 pt=96 config-interval=1 )",
    # The payloader would settle for Constrained Baseline: the profile is
    # asked for, with the tools that make it (CABAC; the 8x8 transform).
    "/h264main": f"( {VIDEO},format=I420 ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 "
                 "cabac=true dct8x8=false ! video/x-h264,profile=main ! rtph264pay name=pay0 pt=96 config-interval=1 )",
    "/h264high": f"( {VIDEO},format=I420 ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 "
                 "cabac=true dct8x8=true ! video/x-h264,profile=high ! rtph264pay name=pay0 pt=96 config-interval=1 )",
    "/mjpeg": f"( {VIDEO},format=I420 ! jpegenc ! rtpjpegpay name=pay0 pt=26 )",
    "/h265": f"( {VIDEO} ! x265enc tune=zerolatency speed-preset=ultrafast key-int-max=25 "
             "! rtph265pay name=pay0 pt=96 config-interval=1 )",
    # avenc_mpeg4 hands out pictures without timestamps, which the server
    # never sends: restamp() gives each picture its input's time again.
    "/mpeg4": f"( {VIDEO} ! avenc_mpeg4 name=restamp max-bframes=0 gop-size=25 "
              "! rtpmp4vpay name=pay0 pt=96 config-interval=1 max-ptime=20000000 )",
    # H.263 knows only the standard picture sizes.
    "/h263": "( videotestsrc is-live=true pattern=ball ! video/x-raw,width=352,height=288,framerate=25/1,format=I420 "
             "! avenc_h263 name=restamp gop-size=25 ! rtph263pay name=pay0 pt=34 )",
    "/h264half": "( videotestsrc is-live=true pattern=ball ! video/x-raw,width=704,height=288,framerate=25/1 "
                 "! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 "
                 "! rtph264pay name=pay0 pt=96 config-interval=1 )",
    # Wider than the 4:3 pictures, as a camera's 16:9 stream.
    "/wide": "( videotestsrc is-live=true pattern=ball ! video/x-raw,width=640,height=360,framerate=25/1 "
             "! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 "
             "! rtph264pay name=pay0 pt=96 config-interval=1 )",
    "/still": "( videotestsrc is-live=true pattern=smpte100 ! video/x-raw,width=320,height=240,framerate=25/1 "
              "! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 "
              "! rtph264pay name=pay0 pt=96 config-interval=1 )",
    "/av": f"( {VIDEO} ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 "
           "! rtph264pay name=pay0 pt=96 config-interval=1 "
           f"audiotestsrc is-live=true ! audio/x-raw,rate=8000,channels=1 ! mulawenc ! {UNUSED_OK} ! rtppcmupay name=pay1 )",
    "/avl16": f"( {VIDEO} ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 "
              "! rtph264pay name=pay0 pt=96 config-interval=1 "
              f"audiotestsrc is-live=true ! audio/x-raw,rate=8000,channels=1 ! audioconvert ! {UNUSED_OK} "
              "! rtpL16pay name=pay1 pt=97 )",
}


def restamp(factory, media):
    """Keeps an encoder named "restamp" sending. avenc_mpeg4 hands out pictures
    without timestamps (the payloader then gives every packet the same RTP
    time) and refuses input whose time goes back, as it does when the server
    restarts the media after preparing it. The encoder sees a steady count
    instead, and each picture leaves stamped with the pipeline's running
    time."""
    enc = media.get_element().get_by_name("restamp")
    if enc is None:
        return
    count = [0]

    def seen(pad, info):
        buf = info.get_buffer()
        buf.pts = count[0] * Gst.SECOND // 25
        buf.dts = Gst.CLOCK_TIME_NONE
        count[0] += 1
        return Gst.PadProbeReturn.OK

    def stamp(pad, info):
        clock = enc.get_clock()
        event = pad.get_sticky_event(Gst.EventType.SEGMENT, 0)
        if clock is not None and event is not None:
            # The encoder's segment may start far from zero: the time goes
            # into it so the payloader reads back the running time.
            segment = event.parse_segment()
            buf = info.get_buffer()
            buf.pts = buf.dts = segment.position_from_running_time(Gst.Format.TIME,
                                                                   clock.get_time() - enc.get_base_time())
        return Gst.PadProbeReturn.OK

    enc.get_static_pad("sink").add_probe(Gst.PadProbeType.BUFFER, seen)
    enc.get_static_pad("src").add_probe(Gst.PadProbeType.BUFFER, stamp)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", default="0")
    ap.add_argument("--auth", choices=["none", "basic", "digest"], default="none")
    ap.add_argument("--mcast", default="239.255.42.1", help="first multicast group of the pool")
    ap.add_argument("--alias", action="append", default=[], metavar="PATH=MOUNT",
                    help="serve the stream of MOUNT at PATH as well")
    ap.add_argument("--user", default="user")
    ap.add_argument("--password", default="pass")
    ap.add_argument("--log", help="append one line \"METHOD URI\" per request to this file")
    args = ap.parse_args()
    mounts_to_serve = dict(MOUNTS)
    for alias in args.alias:
        path, _, mount = alias.partition("=")
        if not path.startswith("/") or mount not in MOUNTS:
            print(f"bad --alias {alias}: want /PATH=MOUNT with MOUNT one of {', '.join(MOUNTS)}", file=sys.stderr)
            return 2
        mounts_to_serve[path] = MOUNTS[mount]

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(args.port)

    pool = GstRtspServer.RTSPAddressPool()
    last = args.mcast.rsplit(".", 1)[0] + ".20"
    pool.add_range(args.mcast, last, 30000, 30999, 1)
    pool.add_range(GstRtspServer.RTSP_ADDRESS_POOL_ANY_IPV4, GstRtspServer.RTSP_ADDRESS_POOL_ANY_IPV4,
                   40000, 49999, 0)

    if args.auth != "none":
        auth = GstRtspServer.RTSPAuth()
        token = GstRtspServer.RTSPToken()
        token.set_string(GstRtspServer.RTSP_TOKEN_MEDIA_FACTORY_ROLE, "user")
        if args.auth == "basic":
            auth.add_basic(GstRtspServer.RTSPAuth.make_basic(args.user, args.password), token)
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.BASIC)
        else:
            auth.add_digest(args.user, args.password, token)
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
        server.set_auth(auth)

    mounts = server.get_mount_points()
    for path, launch in mounts_to_serve.items():
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch(launch)
        factory.connect("media-configure", restamp)
        # One pipeline per client: the server's shared media aborts the whole
        # process (an assertion in its rate query) when several clients set up
        # and leave one media at the same time on a busy machine.
        factory.set_shared(False)
        factory.set_address_pool(pool)
        factory.set_protocols(GstRtsp.RTSPLowerTrans.UDP | GstRtsp.RTSPLowerTrans.UDP_MCAST
                              | GstRtsp.RTSPLowerTrans.TCP)
        if args.auth != "none":
            perms = GstRtspServer.RTSPPermissions()
            perms.add_role("user")
            perms.add_permission_for_role("user", GstRtspServer.RTSP_PERM_MEDIA_FACTORY_ACCESS, True)
            perms.add_permission_for_role("user", GstRtspServer.RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, True)
            factory.set_permissions(perms)
        mounts.add_factory(path, factory)

    if args.log:
        log = open(args.log, "a", buffering=1)
        lock = threading.Lock()

        def logged(client, ctx):
            ok, method, uri, _ = ctx.request.parse_request()
            if ok == GstRtsp.RTSPResult.OK:
                with lock:
                    log.write(f"{GstRtsp.rtsp_method_as_text(method)} {uri}\n")

        def connected(server, client):
            for signal in ("options-request", "describe-request", "setup-request", "play-request"):
                client.connect(signal, logged)

        server.connect("client-connected", connected)

    if server.attach(None) == 0:
        print("attach failed", file=sys.stderr)
        return 1
    print(f"PORT={server.get_bound_port()}", flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
