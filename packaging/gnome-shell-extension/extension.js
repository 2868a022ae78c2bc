// Tells Vantor的桌面工具 which window has the keyboard, so that its panel slides out on a click into
// another window in a Wayland session (where the panel, under XWayland, sees nothing of Wayland
// windows). GNOME Shell 45 and later (ES modules). Each time the focus moves, a signal goes out on the
// session bus with the focused window's process id as a text, "" when no window has the keyboard; the
// panel takes it only from GNOME Shell's own connection.
import GLib from 'gi://GLib';
import Gio from 'gi://Gio';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';

const PATH = '/org/vantor/DesktopTool/FocusWatch';
const INTERFACE = 'org.vantor.DesktopTool.FocusWatch';
// The panel stands above every window without taking the keyboard: as it comes in, it asks that no
// window keep the keyboard, so that a click into the window that had it gives it back, and is told.
// X11 windows that bypass the window manager (the panel is one) are drawn above GNOME Shell's own
// notices: the notices are raised above them, so that the slid-in panel never hides one.
function raiseAbove(actor, other) {
    let a = actor;
    while (a && a.get_parent() !== other.get_parent())
        a = a.get_parent();
    if (a && a !== other)
        a.get_parent().set_child_above_sibling(a, other);
}

const INTERFACE_XML = `<node><interface name="${INTERFACE}"><method name="PanelCameIn"/></interface></node>`;

export default class FocusReport extends Extension {
    enable() {
        this._handler = global.display.connect('notify::focus-window', () => this._report());
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._object.export(Gio.DBus.session, PATH);
        raiseAbove(Main.messageTray, global.top_window_group);
    }

    disable() {
        if (this._handler)
            global.display.disconnect(this._handler);
        this._handler = 0;
        if (this._object)
            this._object.unexport();
        this._object = null;
        raiseAbove(global.top_window_group, Main.messageTray);
    }

    PanelCameIn() {
        raiseAbove(Main.messageTray, global.top_window_group);
        global.display.unset_input_focus(global.get_current_time());
    }

    _report() {
        const window = global.display.focus_window;
        const pid = window ? window.get_pid() : 0;
        Gio.DBus.session.emit_signal(null, PATH, INTERFACE, 'WindowActivated',
            new GLib.Variant('(s)', [pid > 0 ? String(pid) : '']));
    }
}
