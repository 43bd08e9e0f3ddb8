"""The Pelco SOAP services of the scripted camera (camera_peer.py).

POST /control/<Service>-1 with a SOAP 1.1 envelope. A request is answered only
when its SOAPAction is "urn:schemas-pelco-com:service:<Service>:1#<Operation>"
and its operation element carries that namespace; its children carry none.
State (POST /__ctl/pelco, merged): "model", "pan", "tilt", "mag", "state1",
"fail" (operations answered with a SOAP fault), "hold" (operations never
answered), "catalog" (the VideoOutput
stream catalog: a list of {"format", "videosize", "framerate", "gop",
"bitrate"}), "transport" (the multicast transportURL a Connect answers).
The last request of each operation is kept under "pelco_seen" as
{field path: text}.
"""
from xml.etree import ElementTree as ET

SOAP11 = "http://schemas.xmlsoap.org/soap/envelope/"
NS = "urn:schemas-pelco-com:service:%s:1"
SERVICES = ("PelcoConfiguration", "AlarmArrayConfiguration", "PositioningControl", "LensControl",
            "VideoOutput", "StreamControl")

STATE = {"model": "Spectra IV", "pan": 1200, "tilt": -300, "mag": 4, "state1": "0110", "fail": [], "hold": [],
         "catalog": [{"format": "Mpeg-4", "videosize": 2, "framerate": "30", "gop": "15", "bitrate": 2000},
                     {"format": "H264", "videosize": 1, "framerate": "15", "gop": "30", "bitrate": 1000}],
         "transport": "", "session": "7d3f-42"}


def envelope(service, body):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<SOAP-ENV:Envelope xmlns:SOAP-ENV="%s" xmlns:u="%s"><SOAP-ENV:Body>%s</SOAP-ENV:Body>'
            '</SOAP-ENV:Envelope>') % (SOAP11, NS % service, body)


def fault(text):
    return ('<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="%s"><SOAP-ENV:Body>'
            '<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>%s</faultstring>'
            '</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>') % (SOAP11, text)


def flatten(node, prefix=""):
    """{"position/rotation/x": "5", ...}; a qualified child is named with its {ns}."""
    out = {}
    for child in node:
        name = prefix + child.tag
        if len(child):
            out.update(flatten(child, name + "/"))
        else:
            out[name] = child.text or ""
    return out


def stream_parameters(entry, transport="", session=""):
    return ('<streamParameters><format>%s</format><videoQuality><videosize>%s</videosize>'
            '<framerate>%s</framerate><gop>%s</gop><bitrate>%s</bitrate></videoQuality>'
            '<streamSession><sessionId>%s</sessionId><transportURL>%s</transportURL>'
            '<iFrameOnly>false</iFrameOnly></streamSession></streamParameters>'
            % (entry["format"], entry["videosize"], entry["framerate"], entry["gop"], entry["bitrate"],
               session, transport))


def answer(path, soapaction, body, seen):
    """Returns (status, xml) for one request to /control/<Service>-1; (None, None): hold it."""
    service = path[len("/control/"):].split("-1")[0]
    if service not in SERVICES:
        return 404, fault("no such service")
    try:
        root = ET.fromstring(body)
    except ET.ParseError:
        return 400, fault("not XML")
    if root.tag != "{%s}Envelope" % SOAP11:
        return 400, fault("not a SOAP 1.1 envelope")
    body_el = root.find("{%s}Body" % SOAP11)
    if body_el is None or not len(body_el):
        return 400, fault("no body")
    op_el = body_el[0]
    ns, _, op = op_el.tag[1:].partition("}")
    if ns != NS % service:
        return 500, fault("wrong namespace " + ns)
    if soapaction.strip('"') != "%s#%s" % (NS % service, op):
        return 500, fault("wrong SOAPAction " + soapaction)
    seen[op] = flatten(op_el)
    if op in STATE["hold"]:
        return None, None
    if op in STATE["fail"]:
        return 500, fault(op + " failed")
    u = "u:%sResponse" % op
    if op == "GetModelName":
        return 200, envelope(service, "<%s><modelName>%s</modelName></%s>" % (u, STATE["model"], u))
    if op == "GetAlarmStates":
        return 200, envelope(service, "<%s><alarmStates><objId>1</objId><offset>0</offset><length>4</length>"
                                      "<changed>0</changed><state1>%s</state1><state2>0000</state2>"
                                      "<enabled>1111</enabled></alarmStates></%s>" % (u, STATE["state1"], u))
    if op == "GetPosition":
        return 200, envelope(service, "<%s><position><rotation><x>%d</x><y>%d</y></rotation></position></%s>"
                             % (u, STATE["pan"], STATE["tilt"], u))
    if op == "GetMag":
        return 200, envelope(service, "<%s><magnification>%d</magnification></%s>" % (u, STATE["mag"], u))
    if op == "Query":
        items = "".join(stream_parameters(e) for e in STATE["catalog"])
        return 200, envelope(service, "<%s><streamCatalog>%s</streamCatalog></%s>" % (u, items, u))
    if op == "Connect":
        sent = seen[op]
        entry = {"format": sent.get("streamParameters/format", ""),
                 "videosize": sent.get("streamParameters/videoQuality/videosize", ""),
                 "framerate": sent.get("streamParameters/videoQuality/framerate", ""),
                 "gop": sent.get("streamParameters/videoQuality/gop", ""),
                 "bitrate": sent.get("streamParameters/videoQuality/bitrate", "")}
        transport = STATE["transport"] or sent.get("streamParameters/streamSession/transportURL", "")
        return 200, envelope(service, "<%s>%s</%s>" % (u, stream_parameters(entry, transport, STATE["session"]), u))
    return 200, envelope(service, "<%s/>" % u)
