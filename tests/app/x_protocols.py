"""The X event of a WM_PROTOCOLS message, as a window manager sends it (a
close request, a ping), for the checks that talk to libX11 through ctypes.
"""
import ctypes

CLIENT_MESSAGE = 33


class ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def protocols_message(protocols_atom, window, *data):
    """A WM_PROTOCOLS client message to the window, its data words given."""
    event = Event()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = protocols_atom
    event.xclient.format = 32
    for k, word in enumerate(data):
        event.xclient.data[k] = word
    return event
