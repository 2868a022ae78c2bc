// Test input for a headless kwin_wayland: pointer and keys through KWin's org_kde_kwin_fake_input, the
// way a remote-input program gives them. KWin allows the interface only to a program whose menu entry
// (~/.local/share/applications) has X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input and Exec= its path.
// usage: kwin_fake_input CMD... with CMD one of
//   move X Y | click BTN | down BTN | up BTN | key CODE | keydown CODE | keyup CODE | sleep MS
// BTN: an evdev button (272 left, 273 right, 274 middle); CODE: an evdev key code.
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake-input-client-protocol.h"
#include "fake-input-protocol.c"

static org_kde_kwin_fake_input* fake_input;

static void global_added(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (strcmp(interface, "org_kde_kwin_fake_input") == 0)
        fake_input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, version < 4 ? version : 4));
}

static void global_removed(void*, wl_registry*, uint32_t) {}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

int main(int argc, char** argv)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "no org_kde_kwin_fake_input (not allowed?)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "desktop test driver", "headless test input");
    wl_display_roundtrip(display);
    for (int i = 1; i < argc; i++) {
        const char* command = argv[i];
        if (!strcmp(command, "move") && i + 2 < argc) {
            org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_double(atof(argv[i + 1])),
                                                            wl_fixed_from_double(atof(argv[i + 2])));
            i += 2;
        } else if (!strcmp(command, "click") && i + 1 < argc) {
            int button = atoi(argv[++i]);
            org_kde_kwin_fake_input_button(fake_input, button, 1);
            wl_display_roundtrip(display);
            usleep(40000);
            org_kde_kwin_fake_input_button(fake_input, button, 0);
        } else if (!strcmp(command, "down") && i + 1 < argc) {
            org_kde_kwin_fake_input_button(fake_input, atoi(argv[++i]), 1);
        } else if (!strcmp(command, "up") && i + 1 < argc) {
            org_kde_kwin_fake_input_button(fake_input, atoi(argv[++i]), 0);
        } else if (!strcmp(command, "key") && i + 1 < argc) {
            int key = atoi(argv[++i]);
            org_kde_kwin_fake_input_keyboard_key(fake_input, key, 1);
            wl_display_roundtrip(display);
            usleep(30000);
            org_kde_kwin_fake_input_keyboard_key(fake_input, key, 0);
        } else if (!strcmp(command, "keydown") && i + 1 < argc) {
            org_kde_kwin_fake_input_keyboard_key(fake_input, atoi(argv[++i]), 1);
        } else if (!strcmp(command, "keyup") && i + 1 < argc) {
            org_kde_kwin_fake_input_keyboard_key(fake_input, atoi(argv[++i]), 0);
        } else if (!strcmp(command, "sleep") && i + 1 < argc) {
            wl_display_roundtrip(display);
            usleep(atoi(argv[++i]) * 1000);
        } else {
            fprintf(stderr, "bad command %s\n", command);
            return 2;
        }
        wl_display_roundtrip(display);
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
