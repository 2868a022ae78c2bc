#include "util/command_line.h"

namespace command_line {

Options parse(const QStringList& arguments, bool strict)
{
    Options options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        Verb verb = Verb::none;
        if (argument == QLatin1String("--import-holidays")) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                if (options.error.isEmpty())
                    options.error = QStringLiteral("--import-holidays 后面要写通知的文本文件");
                continue;
            }
            options.import_holidays = arguments[++i];
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            continue;
        }
        if (argument == QLatin1String("--toggle"))
            verb = Verb::toggle;
        else if (argument == QLatin1String("--show"))
            verb = Verb::show;
        else if (argument == QLatin1String("--hide"))
            verb = Verb::hide;
        if (verb == Verb::none) {
            if (strict && options.error.isEmpty())
                options.error = QStringLiteral("未知参数: %1").arg(argument);
            continue;
        }
        if (options.verb != Verb::none && options.verb != verb && options.error.isEmpty())
            options.error = QStringLiteral("--toggle、--show和--hide只能选一个");
        options.verb = verb;
    }
    return options;
}

QString usage()
{
    return QStringLiteral(
        "用法: vantor-desktop-tool [--toggle | --show | --hide]\n"
        "      vantor-desktop-tool --import-holidays 文件\n"
        "\n"
        "无参数      启动面板; 面板已在运行时, 请它滑入\n"
        "--toggle    面板滑入或滑出; 没有面板在运行时, 启动一个并滑入\n"
        "--show      面板滑入; 没有面板在运行时, 启动一个并滑入\n"
        "--hide      面板滑出; 没有面板在运行时, 什么也不做\n"
        "--import-holidays 文件\n"
        "            读入国务院办公厅放假通知的文本(从网页复制保存的文件), 显示读到的\n"
        "            放假和上班日子, 写入 holidays/<年份>.json 后退出; 读不完整的通知不写入\n"
        "--help, -h  显示本说明\n"
        "\n"
        "在不让程序监听全局按键的桌面(Wayland会话)上, 把 vantor-desktop-tool --toggle\n"
        "设为桌面自己的快捷键(例如Alt+1), 即可用快捷键显示和隐藏面板。\n");
}

}  // namespace command_line
