// Message box titles as an X11 window manager reads them: on a virtual X display, the title
// property of the real box, read with xprop.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>

#include "tests/support/modal_script.h"
#include "ui/framework/message_box.h"

namespace {

// The window's _NET_WM_NAME, as xprop prints it between quotes.
QString windowManagerTitle(const QWidget& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(5000)) return QStringLiteral("(xprop did not answer)");
    const QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype first = line.indexOf('"');
    const qsizetype last = line.lastIndexOf('"');
    if (first < 0 || last <= first) return QStringLiteral("(no title: ") + line + ')';
    return line.mid(first + 1, last - first - 1);
}

// A box whose title is to be empty shows no title, not the program's name in its place.
TEST(MessageBoxTitle, AsTheWindowManagerReadsIt) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display";
    }
    const QString titles[] = {QString(), QStringLiteral("Ошибка")};
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        QString shown;
        windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
        driver.onNext([&](QWidget* window) {
            shown = windowManagerTitle(*window);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &escape);
        });
        Gui::showMessageBox(QStringLiteral("Текст"), title, Gui::Buttons::Ok);
        EXPECT_EQ(shown.trimmed().toStdString(), title.toStdString());
        EXPECT_FALSE(shown.contains(QCoreApplication::applicationName()));
    }
}

}  // namespace
