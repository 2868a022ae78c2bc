#pragma once
// The panel asks for its faces by name ("思源黑体", "微软雅黑"). Where a face is not installed, it is
// mapped to the Noto Sans CJK SC face, so no text falls back to a face without Chinese glyphs.
#include <QString>

namespace fonts {
void map_missing_families();
// Every window of the program (the tray menu, the boxes, the small windows) writes its Chinese in the
// panel's face, rather than in whatever Japanese or Korean face the desktop's default font falls
// back on for Han characters: the right glyph forms, and one face loaded instead of three.
void use_panel_face_by_default();
// Empty when a face that writes Chinese is installed; otherwise the line for the log: which face is
// missing and the package that brings it. Without one every Chinese text, and ＋ and 〇, is drawn as
// boxes (with no font at all, nothing is drawn).
QString missing_chinese_face();
}  // namespace fonts
