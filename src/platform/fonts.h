#pragma once
// The panel asks for its faces by name ("思源黑体", "微软雅黑"). Where a face is not installed, it is
// mapped to the Noto Sans CJK SC face, so no text falls back to a face without Chinese glyphs.
namespace fonts {
void map_missing_families();
// Every window of the program (the tray menu, the boxes, the small windows) writes its Chinese in the
// panel's face, rather than in whatever Japanese or Korean face the desktop's default font falls
// back on for Han characters: the right glyph forms, and one face loaded instead of three.
void use_panel_face_by_default();
}  // namespace fonts
