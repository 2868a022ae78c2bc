#pragma once
// Qt's own texts (the buttons of a message box, a field's context menu, the file dialogs) in Chinese,
// like the rest of the program.
class QCoreApplication;

namespace qt_translations {

// Loads qtbase_zh_CN.qm from Qt's translations folder (QLibraryInfo::TranslationsPath) into the
// application. Returns false when the file is missing or unreadable; Qt then speaks English.
bool install(QCoreApplication* app);

}  // namespace qt_translations
