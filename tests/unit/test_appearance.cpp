// The light and dark looks: every text on its background reads at 4.5 : 1 or more, the light look is the
// layout's own, and which look shows follows the choice in config/display_setting.json, the desktop
// portal's colour scheme (a stand-in on a bus of the test's own, answering as it is told, also with
// answers of another shape) and, where no portal says, the desktop's palette.
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QLabel>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QtTest>

#include "appearance/appearance.h"
#include "appearance/look.h"
#include "config/display_setting.h"
#include "display_settings/display_settings_window.h"
#include "kestrum_desktop_tool_form.h"
#include "module/panel_look.h"
#include "private_bus.h"
#include "workdir.h"

namespace {

// A style with a palette of its own, as a platform theme's style of a light or a dark look.
class PaletteStyle : public QProxyStyle {
public:
    explicit PaletteStyle(const QPalette& palette) : QProxyStyle(QStringLiteral("Fusion")), palette_(palette) {}
    QPalette standardPalette() const override { return palette_; }

private:
    QPalette palette_;
};

// The portal's Settings interface as the test tells it to answer.
class PortalStandIn : public QDBusVirtualObject {
public:
    enum class Answer { value, text, nested, old_portal, not_found };
    explicit PortalStandIn(const QDBusConnection& bus) : bus_(bus) {}
    Answer answer = Answer::value;
    uint value = 0;
    int answered = 0;

    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        ++answered;
        const QString member = message.member();
        if (answer == Answer::not_found)
            return bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                      QStringLiteral("Requested setting not found")));
        if (member == QLatin1String("ReadOne")) {
            if (answer == Answer::old_portal)
                return bus_.send(message.createErrorReply(QDBusError::UnknownMethod, member));
            QVariant inner = answer == Answer::text ? QVariant(QStringLiteral("dark")) : QVariant(value);
            if (answer == Answer::nested)  // three variants deep
                inner = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(inner))));
            return bus_.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        }
        if (member == QLatin1String("Read"))
            return bus_.send(message.createReply(
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(value)))))));
        return bus_.send(message.createErrorReply(QDBusError::UnknownMethod, member));
    }

    void announce(const QString& name_space, const QVariant& inner)
    {
        QDBusMessage changed = QDBusMessage::createSignal(AppearancePortal::path(), AppearancePortal::interface_name(),
                                                          QStringLiteral("SettingChanged"));
        changed << name_space << QStringLiteral("color-scheme") << QVariant::fromValue(QDBusVariant(inner));
        bus_.send(changed);
    }

private:
    QDBusConnection bus_;
};

QPalette desktop_palette(bool dark)
{
    // A desktop's own palette, not the program's: the program keeps it where its lightness fits.
    QPalette p = look::palette(dark ? look::Scheme::dark : look::Scheme::light);
    p.setColor(QPalette::Highlight, QColor(dark ? 200 : 20, 40, 120));
    return p;
}

}  // namespace

class TestAppearance : public QObject {
    Q_OBJECT

    PrivateBus bus;
    QPalette original;

private slots:
    void initTestCase()
    {
        QVERIFY2(bus.running(), qPrintable(bus.error()));
        original = QGuiApplication::palette();
    }
    void cleanup()
    {
        QApplication::setPalette(original);
        bus.disconnect_all();
    }

    void every_text_reads_on_its_background_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::newRow("light") << int(look::Scheme::light);
        QTest::newRow("dark") << int(look::Scheme::dark);
    }
    void every_text_reads_on_its_background()
    {
        QFETCH(int, scheme);
        const look::Look& l = look::of(look::Scheme(scheme));
        const struct {
            const char* what;
            QColor text, background, behind;
        } pairs[] = {
            {"card text on a card", l.card_text, l.card, l.frame_tint},
            {"card text on the weather card", l.card_text, l.weather_card, l.frame_tint},
            {"card text on the weather card, blurred", l.card_text, l.weather_card, l.frame_tint_blurred},
            {"a kept forecast's time", l.muted_text, l.weather_card, l.frame_tint},
            {"the holiday note", l.note_text, l.card, l.frame_tint},
            {"an item button", l.card_text, l.item_button, l.card},
            {"a link of the hot-search table", l.link, l.card, l.frame_tint},
            {"a row that works", l.works, l.frame_tint, l.frame_tint},
            {"a row that fails", l.fails, l.frame_tint, l.frame_tint},
            {"a row's note", l.note, l.frame_tint, l.frame_tint},
        };
        for (const auto& p : pairs)
            QVERIFY2(
                look::contrast(p.text, p.background, p.behind) >= 4.5,
                qPrintable(QStringLiteral("%1: %2").arg(p.what).arg(look::contrast(p.text, p.background, p.behind))));
        const QPalette palette = look::palette(look::Scheme(scheme));
        QCOMPARE(look::is_dark(palette), scheme == int(look::Scheme::dark));
        for (const auto& [text, background] : {std::pair{QPalette::WindowText, QPalette::Window},
                                               {QPalette::Text, QPalette::Base},
                                               {QPalette::ButtonText, QPalette::Button},
                                               {QPalette::HighlightedText, QPalette::Highlight},
                                               {QPalette::ToolTipText, QPalette::ToolTipBase},
                                               {QPalette::Link, QPalette::Base},
                                               {QPalette::Text, QPalette::AlternateBase}})
            QVERIFY2(look::contrast(palette.color(text), palette.color(background)) >= 4.5,
                     qPrintable(QStringLiteral("palette roles %1 on %2").arg(text).arg(background)));
    }

    // The dark look's cards stand out from the panel around them whatever the desktop behind a
    // see-through panel is (a light desktop was where they vanished). The light look keeps the layout's
    // own white cards, set off by their glow.
    void cards_stand_out_from_the_panel_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QColor>("behind");
        for (const QColor& behind :
             {QColor(Qt::white), QColor(239, 239, 239), QColor(128, 128, 128), QColor(61, 61, 61), QColor(Qt::black)})
            QTest::addRow("over %s", qPrintable(behind.name())) << int(look::Scheme::dark) << behind;
    }
    void cards_stand_out_from_the_panel()
    {
        QFETCH(int, scheme);
        QFETCH(QColor, behind);
        const look::Look& l = look::of(look::Scheme(scheme));
        // The panel as it shows: its opaque tint, or the see-through one over the desktop.
        for (const QColor& tint : {l.frame_tint, l.frame_tint_blurred}) {
            const QColor panel = QColor::fromRgbF(tint.redF() * tint.alphaF() + behind.redF() * (1 - tint.alphaF()),
                                                  tint.greenF() * tint.alphaF() + behind.greenF() * (1 - tint.alphaF()),
                                                  tint.blueF() * tint.alphaF() + behind.blueF() * (1 - tint.alphaF()));
            for (const auto& [what, card] :
                 {std::pair{"a card", l.card}, std::pair{"the weather card", l.weather_card}})
                QVERIFY2(look::contrast(card, panel, panel) >= 1.2,
                         qPrintable(QStringLiteral("%1 %2 on the panel %3: %4")
                                        .arg(what, card.name(QColor::HexArgb), panel.name())
                                        .arg(look::contrast(card, panel, panel))));
        }
    }

    // The light look's sheets are the layout's own, character for character.
    void the_light_look_is_the_layouts_own()
    {
        QWidget form;
        kestrum_desktop_tool_form::Ui_Form ui;
        ui.setupUi(&form);
        const look::Look& l = look::of(look::Scheme::light);
        QCOMPARE(panel_look::card_style(l), ui.label->styleSheet());
        QCOMPARE(panel_look::card_style(l), ui.push_button_info->styleSheet());
        QCOMPARE(panel_look::weather_card_style(l), ui.label_5->styleSheet());
        QCOMPARE(panel_look::area_style(l), ui.scroll_area->styleSheet());
        QCOMPARE(panel_look::area_style(l), ui.looking_area->styleSheet());
        QCOMPARE(panel_look::reading_area_style(l), ui.reading_area->styleSheet());
        QCOMPARE(panel_look::reading_area_style(l), ui.looking_area_2->styleSheet());
        QCOMPARE(panel_look::browser_style(l), ui.weibo_text_browser->styleSheet());
        QCOMPARE(panel_look::outline_style(l), ui.push_button_copy_bottom->styleSheet());
        QCOMPARE(panel_look::flat_button_style(l), ui.label_add->styleSheet());
        QCOMPARE(panel_look::item_button_style(l), ui.push_button_reading_history->styleSheet());
        QCOMPARE(panel_look::shadow_color(l), QColor(Qt::white));
    }

    void the_look_follows_choice_portal_and_palette_data()
    {
        QTest::addColumn<bool>("desktop_dark");
        QTest::addColumn<QString>("portal");  // none, value, text, old_portal, not_found
        QTest::addColumn<uint>("value");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("desktop_palette_kept");
        QTest::newRow("light desktop, no portal") << false << "none" << 0u << "system" << false << true;
        QTest::newRow("dark desktop (qt5ct, KDE), no portal") << true << "none" << 0u << "system" << true << true;
        QTest::newRow("the portal says dark over a light palette (GNOME)")
            << false << "value" << 1u << "system" << true << false;
        QTest::newRow("the portal says light over a dark palette")
            << true << "value" << 2u << "system" << false << false;
        QTest::newRow("no preference: the palette says") << true << "value" << 0u << "system" << true << true;
        QTest::newRow("a scheme the setting does not define") << false << "value" << 7u << "system" << false << true;
        QTest::newRow("an answer of another shape") << false << "text" << 0u << "system" << false << true;
        QTest::newRow("a scheme three variants deep") << false << "nested" << 1u << "system" << false << true;
        QTest::newRow("a portal before ReadOne") << false << "old_portal" << 1u << "system" << true << false;
        QTest::newRow("a portal without the setting") << true << "not_found" << 0u << "system" << true << true;
        QTest::newRow("浅色 over a dark portal") << true << "value" << 1u << "light" << false << false;
        QTest::newRow("深色 over a light portal") << false << "value" << 2u << "dark" << true << false;
        QTest::newRow("深色 on a dark desktop") << true << "value" << 1u << "dark" << true << true;
    }
    void the_look_follows_choice_portal_and_palette()
    {
        QFETCH(bool, desktop_dark);
        QFETCH(QString, portal);
        QFETCH(uint, value);
        QFETCH(QString, choice);
        QFETCH(bool, dark);
        QFETCH(bool, desktop_palette_kept);
        const QPalette desktop = desktop_palette(desktop_dark);
        QApplication::setPalette(desktop);

        QDBusConnection desktop_side = bus.connect_new();
        PortalStandIn stand_in(desktop_side);
        if (portal != QLatin1String("none")) {
            stand_in.answer = portal == QLatin1String("text")         ? PortalStandIn::Answer::text
                              : portal == QLatin1String("nested")     ? PortalStandIn::Answer::nested
                              : portal == QLatin1String("old_portal") ? PortalStandIn::Answer::old_portal
                              : portal == QLatin1String("not_found")  ? PortalStandIn::Answer::not_found
                                                                      : PortalStandIn::Answer::value;
            stand_in.value = value;
            QVERIFY(desktop_side.registerVirtualObject(AppearancePortal::path(), &stand_in));
            QVERIFY(desktop_side.registerService(AppearancePortal::service()));
        }
        Appearance appearance(bus.connect_new());
        QSignalSpy unavailable(&appearance, &Appearance::portal_unavailable);
        appearance.start(appearance_from_key(choice));
        // The portal's answer (or the error) is taken once it comes.
        const int calls = portal == QLatin1String("old_portal") ? 2 : 1;
        const bool answers_a_scheme =
            (portal == QLatin1String("value") && value <= 2) || portal == QLatin1String("old_portal");
        if (answers_a_scheme) {
            QTRY_COMPARE(stand_in.answered, calls);
            QTest::qWait(50);
        } else {
            QTRY_COMPARE(unavailable.count(), 1);
        }
        QCOMPARE(appearance.scheme() == look::Scheme::dark, dark);
        QCOMPARE(look::is_dark(QGuiApplication::palette()), dark);
        QCOMPARE(QGuiApplication::palette() == desktop, desktop_palette_kept);
        QCOMPARE(look::current().scheme == look::Scheme::dark, dark);
        if (portal != QLatin1String("none"))
            desktop_side.unregisterService(AppearancePortal::service());
    }

    // The desktop changes its scheme while the program runs: the look changes with it; a signal about
    // another setting, or of another shape, changes nothing.
    void a_change_of_the_desktops_scheme_is_followed()
    {
        QApplication::setPalette(desktop_palette(false));
        QDBusConnection desktop_side = bus.connect_new();
        PortalStandIn stand_in(desktop_side);
        stand_in.value = 2;
        QVERIFY(desktop_side.registerVirtualObject(AppearancePortal::path(), &stand_in));
        QVERIFY(desktop_side.registerService(AppearancePortal::service()));
        Appearance appearance(bus.connect_new());
        QSignalSpy changed(&appearance, &Appearance::changed);
        appearance.start(DisplaySetting::Appearance::system);
        QTRY_COMPARE(stand_in.answered, 1);
        QTest::qWait(50);
        QCOMPARE(appearance.scheme(), look::Scheme::light);
        changed.clear();

        stand_in.announce(QStringLiteral("org.freedesktop.appearance"), QVariant(uint(1)));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(appearance.scheme(), look::Scheme::dark);
        QVERIFY(look::is_dark(QGuiApplication::palette()));

        stand_in.announce(QStringLiteral("org.gnome.desktop.interface"), QVariant(uint(2)));
        stand_in.announce(QStringLiteral("org.freedesktop.appearance"), QVariant(QStringLiteral("light")));
        QTest::qWait(200);
        QCOMPARE(changed.count(), 1);
        QVERIFY(look::is_dark(QGuiApplication::palette()));

        stand_in.announce(QStringLiteral("org.freedesktop.appearance"), QVariant(uint(2)));
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(appearance.scheme(), look::Scheme::light);
        QCOMPARE(QGuiApplication::palette(), desktop_palette(false));
        desktop_side.unregisterService(AppearancePortal::service());
    }

    // A platform theme that gives the running program a new palette (UKUI's style switch, qt5ct, KDE
    // without the portal) is the desktop changing its look: 跟随系统 follows it both ways, a dark or
    // light choice keeps its own look over it, and the palette the program sets itself is no change.
    void a_new_palette_of_the_platform_theme_is_followed_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("dark_after_switch");
        QTest::newRow("跟随系统") << "system" << true;
        QTest::newRow("浅色") << "light" << false;
    }
    void a_new_palette_of_the_platform_theme_is_followed()
    {
        QFETCH(QString, choice);
        QFETCH(bool, dark_after_switch);
        QApplication::setPalette(desktop_palette(false));
        Appearance appearance(bus.connect_new());  // no portal on this bus: the palette decides
        QSignalSpy unavailable(&appearance, &Appearance::portal_unavailable);
        QSignalSpy changed(&appearance, &Appearance::changed);
        appearance.start(appearance_from_key(choice));
        QTRY_COMPARE(unavailable.count(), 1);
        QCOMPARE(appearance.scheme(), look::Scheme::light);
        changed.clear();

        // The theme switches to dark: as the platform theme does, it sets the application palette.
        QApplication::setPalette(desktop_palette(true));
        QCOMPARE(appearance.scheme() == look::Scheme::dark, dark_after_switch);
        QCOMPARE(look::is_dark(QGuiApplication::palette()), dark_after_switch);
        QCOMPARE(look::current().scheme == look::Scheme::dark, dark_after_switch);
        QCOMPARE(changed.count(), dark_after_switch ? 1 : 0);
        QCOMPARE(appearance.desktop_scheme(), look::Scheme::dark);

        // And back to light.
        QApplication::setPalette(desktop_palette(false));
        QCOMPARE(appearance.scheme(), look::Scheme::light);
        QCOMPARE(QGuiApplication::palette(), desktop_palette(false));
        QCOMPARE(changed.count(), dark_after_switch ? 2 : 0);
    }

    // UKUI's platform theme switches the look by a new style of the other palette and leaves the palette
    // the program set alone: the new style's palette is the desktop's.
    void a_new_style_of_the_platform_theme_is_followed()
    {
        QApplication::setPalette(desktop_palette(false));
        Appearance appearance(bus.connect_new());
        QSignalSpy unavailable(&appearance, &Appearance::portal_unavailable);
        appearance.start(DisplaySetting::Appearance::system);
        QTRY_COMPARE(unavailable.count(), 1);
        QCOMPARE(appearance.scheme(), look::Scheme::light);

        QLabel window(QStringLiteral("一个窗口"));  // a new style is announced to the windows
        window.show();
        QApplication::setStyle(new PaletteStyle(desktop_palette(true)));
        QCOMPARE(appearance.scheme(), look::Scheme::dark);
        QVERIFY(look::is_dark(QGuiApplication::palette()));
        QApplication::setStyle(new PaletteStyle(desktop_palette(false)));
        QCOMPARE(appearance.scheme(), look::Scheme::light);
        QVERIFY(!look::is_dark(QGuiApplication::palette()));
        QApplication::setStyle(QStringLiteral("Fusion"));
    }

    // 显示设置 lists the monitors there are, keeps a chosen one that is not there by its name, and says
    // what is chosen on 确定 or Enter; Esc says nothing.
    void the_display_settings_window()
    {
        const std::vector<window_system::Monitor> monitors{
            {QStringLiteral("eDP-1"), QRect(0, 0, 1920, 1080), true},
            {QStringLiteral("HDMI-1"), QRect(1920, 0, 2560, 1440), false}};
        DisplaySettingsWindow shown({DisplaySetting::Appearance::dark, QStringLiteral("HDMI-1")}, monitors,
                                    QStringLiteral("现在是浅色 (系统调色板)"));
        QCOMPARE(shown.appearance_box()->currentText(), QStringLiteral("深色"));
        QCOMPARE(shown.screen_box()->count(), 3);
        QCOMPARE(shown.screen_box()->itemText(0), QStringLiteral("主显示器"));
        QCOMPARE(shown.screen_box()->itemText(1), QStringLiteral("eDP-1 (1920×1080, 主显示器)"));
        QCOMPARE(shown.screen_box()->currentText(), QStringLiteral("HDMI-1 (2560×1440)"));
        QVERIFY(shown.findChild<QLabel*>(QStringLiteral("label_system_look"))->text().contains(QStringLiteral("浅色")));

        DisplaySettingsWindow absent({DisplaySetting::Appearance::system, QStringLiteral("DP-3")}, monitors, QString());
        QCOMPARE(absent.screen_box()->currentText(), QStringLiteral("DP-3 (未连接, 现在显示在主显示器)"));
        QCOMPARE(absent.choice().screen, QStringLiteral("DP-3"));

        QSignalSpy chosen(&absent, &DisplaySettingsWindow::chosen);
        absent.show();
        absent.appearance_box()->setCurrentIndex(1);  // 浅色
        absent.screen_box()->setCurrentIndex(0);      // 主显示器
        QTest::keyClick(&absent, Qt::Key_Escape);
        QCOMPARE(chosen.count(), 0);
        absent.show();
        QTest::keyClick(absent.appearance_box(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        const DisplaySetting setting = chosen.at(0).at(0).value<DisplaySetting>();
        QCOMPARE(setting.appearance, DisplaySetting::Appearance::light);
        QCOMPARE(setting.screen, QString());
        QVERIFY(!absent.isVisible());
    }

    // config/display_setting.json: the defaults written at the first read; a choice kept; what it cannot
    // use is read as the default, and a file of another shape is moved aside whole.
    void the_display_setting_file()
    {
        TempWorkdir dir;
        DisplaySetting first = get_display_setting();
        QCOMPARE(first.appearance, DisplaySetting::Appearance::system);
        QCOMPARE(first.screen, QString());
        QCOMPARE(dir.read("config/display_setting.json"), QByteArray(R"({"appearance": "system", "screen": ""})"));

        set_display_setting({DisplaySetting::Appearance::dark, QStringLiteral("HDMI-1")});
        QCOMPARE(dir.read("config/display_setting.json"),
                 QByteArray(R"({"appearance": "dark", "screen": "HDMI-1", "week_start": "monday"})"));
        const DisplaySetting stored = get_display_setting();
        QCOMPARE(stored.appearance, DisplaySetting::Appearance::dark);
        QCOMPARE(stored.screen, QStringLiteral("HDMI-1"));

        dir.write("config/display_setting.json", R"({"appearance": "sepia", "screen": "DP-2"})");
        QCOMPARE(get_display_setting().appearance, DisplaySetting::Appearance::system);
        QCOMPARE(get_display_setting().screen, QStringLiteral("DP-2"));

        const QByteArray odd = R"({"appearance": 1, "screen": ""})";
        dir.write("config/display_setting.json", odd);
        QCOMPARE(get_display_setting().appearance, DisplaySetting::Appearance::system);
        const QStringList aside = QDir(dir.file("config")).entryList({"display_setting.json.corrupt-*"});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(dir.read("config/" + aside.first()), odd);
    }
};

QTEST_MAIN(TestAppearance)
#include "test_appearance.moc"
