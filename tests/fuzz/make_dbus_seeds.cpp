// Writes the seeds of fuzz_dbus_answer: the answers of the portal and the tray watcher, in the right
// shape and in the shapes that once broke the panel, each as the target reads it (the signature, a zero
// byte, the body as libdbus marshals it).
//   g++ -std=c++17 tests/fuzz/make_dbus_seeds.cpp $(pkg-config --cflags --libs dbus-1) -o make_dbus_seeds
//   ./make_dbus_seeds tests/fuzz/corpus/dbus_answer
#include <dbus/dbus.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

using Build = std::function<void(DBusMessageIter*)>;

// libdbus wants the address of the value, which for texts is the address of the char pointer; the
// type says whether it goes in as a string or an object path.
void text(DBusMessageIter* it, int type, const char* value) { dbus_message_iter_append_basic(it, type, &value); }

// The signature names the one complete type inside the variant, and content must append exactly
// that. The inner iterator is closed before the parent is used again, as libdbus requires of every
// container.
void variant(DBusMessageIter* it, const char* signature, const Build& content)
{
    DBusMessageIter inner;
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, signature, &inner);
    content(&inner);
    dbus_message_iter_close_container(it, &inner);
}

// One a{sv} entry.
void entry(DBusMessageIter* dict, const char* key, const char* signature, const Build& value)
{
    // Dict entries, like structs, take no signature: libdbus wants null there and learns the types
    // from what is appended.
    DBusMessageIter e;
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &e);
    text(&e, DBUS_TYPE_STRING, key);
    variant(&e, signature, value);
    dbus_message_iter_close_container(dict, &e);
}

// For an array the signature is that of one element, without the leading "a": "(sa{sv})" builds an
// a(sa{sv}). For a struct it is null.
void container(DBusMessageIter* it, int type, const char* signature, const Build& content)
{
    DBusMessageIter inner;
    dbus_message_iter_open_container(it, type, signature, &inner);
    content(&inner);
    dbus_message_iter_close_container(it, &inner);
}

// The list of one shortcut, a(sa{sv}), with its key's description.
void shortcut_list(DBusMessageIter* it)
{
    container(it, DBUS_TYPE_ARRAY, "(sa{sv})", [](DBusMessageIter* array) {
        container(array, DBUS_TYPE_STRUCT, nullptr, [](DBusMessageIter* s) {
            text(s, DBUS_TYPE_STRING, "toggle-panel");
            container(s, DBUS_TYPE_ARRAY, "{sv}", [](DBusMessageIter* d) {
                entry(d, "trigger_description", "s", [](DBusMessageIter* v) { text(v, DBUS_TYPE_STRING, "Alt+1"); });
            });
        });
    });
}

// A Response: code 0 and results holding the session and, when given, a "shortcuts" value.
Build response(const char* shortcuts_signature, const Build& shortcuts)
{
    // Captured by copy, because the returned builder runs later, inside write_seed(), when these
    // parameters are gone. The inner lambdas run at once and can capture by reference.
    return [=](DBusMessageIter* it) {
        const dbus_uint32_t code = 0;
        dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &code);
        container(it, DBUS_TYPE_ARRAY, "{sv}", [&](DBusMessageIter* d) {
            entry(d, "session_handle", "o", [](DBusMessageIter* v) {
                text(v, DBUS_TYPE_OBJECT_PATH, "/org/freedesktop/portal/desktop/session/1_1/s");
            });
            // Without a signature the value builder is not called, so the caller may pass an empty
            // one.
            if (shortcuts_signature)
                entry(d, "shortcuts", shortcuts_signature, shortcuts);
        });
    };
}

void write_seed(const std::string& folder, const char* name, const Build& build)
{
    // The signal is only a carrier that libdbus can marshal; its path, interface and member sit in
    // the header, which is cut off below.
    DBusMessage* message = dbus_message_new_signal("/a", "a.b", "C");
    DBusMessageIter it;
    dbus_message_iter_init_append(message, &it);
    build(&it);
    char* bytes = nullptr;
    int size = 0;
    dbus_message_marshal(message, &bytes, &size);
    // The body follows the header: 16 bytes, the fields, padding to 8.
    uint32_t fields = 0;
    // The header's last fixed word, at offset 12, is the byte length of its field array. It is
    // read in native byte order, which is how libdbus marshals on this machine.
    std::memcpy(&fields, bytes + 12, 4);
    // Rounds the header's end up to a multiple of 8: 45 bytes of fields end at 61, so the body
    // starts at 64; 48 bytes end at 64 and need no padding.
    const int body = static_cast<int>((16 + fields + 7) / 8 * 8);
    const char* signature = dbus_message_get_signature(message);
    FILE* out = std::fopen((folder + "/" + name).c_str(), "wb");
    // The extra byte is the text's own terminator, which serves as the separator. The signature
    // still belongs to the message, so it is written before the unref.
    std::fwrite(signature, 1, std::strlen(signature) + 1, out);
    std::fwrite(bytes + body, 1, static_cast<size_t>(size - body), out);
    std::fclose(out);
    // The marshalled buffer is the caller's to release, with libdbus's own free function.
    dbus_free(bytes);
    dbus_message_unref(message);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The folder has to exist already, as fopen() creates no folders; seeds of the same names in
    // it are replaced.
    const std::string folder = argv[1];
    write_seed(folder, "response_session", response(nullptr, {}));
    write_seed(folder, "response_shortcuts_kde", response("a(sa{sv})", shortcut_list));
    // Here the list holds bare variants with the shortcut's id as text, in place of structs.
    write_seed(folder, "response_shortcuts_av", response("av", [](DBusMessageIter* v) {
                   container(v, DBUS_TYPE_ARRAY, "v", [](DBusMessageIter* a) {
                       variant(a, "s", [](DBusMessageIter* x) { text(x, DBUS_TYPE_STRING, "toggle-panel"); });
                   });
               }));
    // Here the shortcuts form a dictionary from id to trigger text.
    write_seed(folder, "response_shortcuts_asv", response("a{sv}", [](DBusMessageIter* v) {
                   container(v, DBUS_TYPE_ARRAY, "{sv}", [](DBusMessageIter* d) {
                       entry(d, "toggle-panel", "s", [](DBusMessageIter* x) { text(x, DBUS_TYPE_STRING, "Alt+1"); });
                   });
               }));
    // The right list with one variant too many around it: the entry's own variant holds another,
    // which holds the list.
    write_seed(folder, "response_shortcuts_nested",
               response("v", [](DBusMessageIter* v) { variant(v, "a(sa{sv})", shortcut_list); }));
    // The signature is uav instead of ua{sv}: the results are a plain list of variants, with no
    // keys to look up.
    write_seed(folder, "response_uav", [](DBusMessageIter* it) {
        const dbus_uint32_t code = 0;
        dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &code);
        container(it, DBUS_TYPE_ARRAY, "v", [](DBusMessageIter* a) {
            variant(a, "u", [](DBusMessageIter* x) {
                const dbus_uint32_t n = 1;
                dbus_message_iter_append_basic(x, DBUS_TYPE_UINT32, &n);
            });
        });
    });
    // Nothing is appended, so the signature is empty and the seed is just the zero byte.
    write_seed(folder, "empty", [](DBusMessageIter*) {});
    write_seed(folder, "tray_host", [](DBusMessageIter* it) {
        variant(it, "b", [](DBusMessageIter* x) {
            // dbus_bool_t is 32 bits wide, as on the wire; a C++ bool would be too small for what
            // libdbus reads through the pointer.
            const dbus_bool_t yes = 1;
            dbus_message_iter_append_basic(x, DBUS_TYPE_BOOLEAN, &yes);
        });
    });
    // The word "true" as a string, whose message signature is the same v as for a real boolean;
    // only the variant's inner type tells them apart.
    write_seed(folder, "tray_text", [](DBusMessageIter* it) {
        variant(it, "s", [](DBusMessageIter* x) { text(x, DBUS_TYPE_STRING, "true"); });
    });
    // The boolean lies under three variants, so unwrapping one level yields another variant.
    write_seed(folder, "tray_nested", [](DBusMessageIter* it) {
        variant(it, "v", [](DBusMessageIter* x) {
            variant(x, "v", [](DBusMessageIter* y) {
                variant(y, "b", [](DBusMessageIter* z) {
                    const dbus_bool_t yes = 1;
                    dbus_message_iter_append_basic(z, DBUS_TYPE_BOOLEAN, &yes);
                });
            });
        });
    });
    return 0;
}
