// Tells Vantor的桌面工具 which window has the keyboard, so that its panel slides out on a click into
// another window in a Wayland session (where the panel, under XWayland, sees nothing of Wayland
// windows). GNOME Shell 45 and later (ES modules). Each time the focus moves, a signal goes out on the
// session bus with the focused window's process id as a text, "" when no window has the keyboard; the
// panel takes it only from GNOME Shell's own connection.
import GLib from 'gi://GLib';
import Gio from 'gi://Gio';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const PATH = '/org/vantor/DesktopTool/FocusWatch';
const INTERFACE = 'org.vantor.DesktopTool.FocusWatch';

export default class FocusReport extends Extension {
    enable() {
        this._handler = global.display.connect('notify::focus-window', () => this._report());
    }

    disable() {
        if (this._handler)
            global.display.disconnect(this._handler);
        this._handler = 0;
    }

    _report() {
        const window = global.display.focus_window;
        const pid = window ? window.get_pid() : 0;
        Gio.DBus.session.emit_signal(null, PATH, INTERFACE, 'WindowActivated',
            new GLib.Variant('(s)', [pid > 0 ? String(pid) : '']));
    }
}
