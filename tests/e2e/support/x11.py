"""Who owns an X selection, asked through libX11 the way a client asks."""

import ctypes
import ctypes.util


class _ClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


_x11 = None


def _library():
    """libX11, loaded when first needed: listing the tests needs no X."""
    global _x11
    if _x11 is not None:
        return _x11
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XGetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_ClassHint)]
    x11.XListProperties.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XListProperties.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_int)]
    x11.XGetAtomName.restype = ctypes.c_void_p
    x11.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    # A window that goes while it is asked about is an answer (none), not a
    # reason for Xlib's own handler to end the test.
    x11.XSetErrorHandler(_IGNORE_ERRORS)
    _x11 = x11
    return x11


_IGNORE_ERRORS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
    lambda display, event: 0)


class Display:
    """A connection to the display `name` for questions about it."""

    def __init__(self, name):
        self.x11 = _library()
        self.handle = self.x11.XOpenDisplay(name.encode())
        if not self.handle:
            raise RuntimeError(f"cannot open display {name}")

    def close(self):
        self.x11.XCloseDisplay(self.handle)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def selection_owner(self, selection="CLIPBOARD"):
        """The window that owns `selection`, or 0 for none."""
        atom = self.x11.XInternAtom(self.handle, selection.encode(), 0)
        return self.x11.XGetSelectionOwner(self.handle, atom)

    def program_class(self, window):
        """The WM_CLASS (instance, class) of `window` or of the nearest window
        above it that has one (a toolkit owns through an inner window), or
        None when none has (a bare client such as xclip or fuzeki)."""
        while window:
            hint = _ClassHint()
            if self.x11.XGetClassHint(self.handle, window, ctypes.byref(hint)):
                found = tuple(ctypes.string_at(text).decode() if text else ""
                              for text in (hint.res_name, hint.res_class))
                for text in (hint.res_name, hint.res_class):
                    if text:
                        self.x11.XFree(text)
                return found
            root, parent = ctypes.c_ulong(), ctypes.c_ulong()
            children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
            if not self.x11.XQueryTree(self.handle, window, ctypes.byref(root),
                                       ctypes.byref(parent), ctypes.byref(children),
                                       ctypes.byref(count)):
                return None
            if children:
                self.x11.XFree(children)
            window = parent.value if parent.value != root.value else 0
        return None


    def property_names(self, window):
        """The names of the properties on `window`: fuzeki's serving window
        carries _FUZEKI_CLOCK, xclip's none."""
        count = ctypes.c_int()
        atoms = self.x11.XListProperties(self.handle, window, ctypes.byref(count))
        names = []
        for index in range(count.value if atoms else 0):
            name = self.x11.XGetAtomName(self.handle, atoms[index])
            if name:
                names.append(ctypes.string_at(name).decode())
                self.x11.XFree(name)
        if atoms:
            self.x11.XFree(atoms)
        return sorted(names)


def clipboard_owner(display_name):
    """(owner window, its program's WM_CLASS or None) of CLIPBOARD."""
    with Display(display_name) as display:
        owner = display.selection_owner()
        return owner, display.program_class(owner) if owner else None
