// The framework the windows rest on: boxes, modal results, file dialogs, the error display,
// the exception barrier and the operation bracket.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <stdexcept>

#include "store/session.h"
#include "tests/support/modal_script.h"
#include "ui/framework/error_display.h"
#include "ui/framework/file_dialog.h"
#include "ui/framework/message_box.h"
#include "ui/framework/modal_dialog.h"
#include "ui/framework/operation_bracket.h"

namespace {

using Gui::Buttons;

// answerNext queues the answer for the next box, and boxes after the queue runs out answer kIdOk.
// The recorder keeps the text, title and buttons of every box in order.
TEST(MessageBox, RecorderAnswersInOrderThenOk) {
    Gui::MessageBoxRecorder boxes;
    boxes.answerNext(Gui::kIdCancel);
    EXPECT_EQ(Gui::showMessageBox("a", "t1", Buttons::OkCancel), Gui::kIdCancel);
    EXPECT_EQ(Gui::showMessageBox("b", "", Buttons::Ok), Gui::kIdOk);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "a");
    EXPECT_EQ(boxes.shown()[0].title, "t1");
    EXPECT_EQ(boxes.shown()[0].buttons, Buttons::OkCancel);
    EXPECT_EQ(boxes.shown()[1].buttons, Buttons::Ok);
}

// The real box: its buttons, no owner, no icon, and what each way of closing answers.
TEST(MessageBox, RealBoxAnswers) {
    struct Case {
        Buttons buttons;
        int key;
        int expected;
    };
    // Return on Ok/Cancel answers Ok and Escape answers Cancel. A box with Ok alone answers Ok
    // even to Escape.
    const Case cases[] = {
        {Buttons::OkCancel, Qt::Key_Return, Gui::kIdOk},
        {Buttons::OkCancel, Qt::Key_Escape, Gui::kIdCancel},
        {Buttons::Ok, Qt::Key_Escape, Gui::kIdOk},
    };
    for (const Case& c : cases) {
        int buttonCount = 0;
        bool ownerless = false;
        QString shownText;
        windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
        driver.onNext([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            // Only a QMessageBox is checked and driven; the callback ignores any other window.
            if (box == nullptr) return;
            buttonCount = static_cast<int>(box->buttons().size());
            // The box must have no parent widget and no icon.
            ownerless = box->parentWidget() == nullptr && box->icon() == QMessageBox::NoIcon;
            shownText = box->text();
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &press);
        });
        EXPECT_EQ(Gui::showMessageBox("Текст", "Заголовок", c.buttons), c.expected);
        EXPECT_EQ(buttonCount, c.buttons == Buttons::Ok ? 1 : 2);
        EXPECT_TRUE(ownerless);
        EXPECT_EQ(shownText, "Текст");
    }
}

// A minimal modal dialog: one button whose click sets kModalOk, and no cancel button.
class OneButtonDialog : public Gui::ModalDialog {
  public:
    OneButtonDialog() : button(new QPushButton("Ok", this)) {
        button->setObjectName("okButton");
        connect(button, &QPushButton::clicked, this, [this] { setModalResult(Gui::kModalOk); });
    }
    QPushButton* button;
};

TEST(ModalDialog, ResultsAndKeys) {
    struct Case {
        const char* how;
        bool okIsDefault;
        std::function<void(OneButtonDialog&)> act;
        int expected;
    };
    const auto key = [](int k) {
        return [k](OneButtonDialog& dialog) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QCoreApplication::sendEvent(dialog.button, &press);
            // Closing after the key ends the modal run in the cases where the key had no effect,
            // so a close with no result comes out as kModalCancel.
            dialog.close();  // ends the run when the key did nothing
        };
    };
    // Closing by the frame gives kModalCancel. Enter presses Ok only when Ok is the default
    // button. Escape with no cancel button simply closes.
    const Case cases[] = {
        {"button", false, [](OneButtonDialog& d) { d.button->click(); }, Gui::kModalOk},
        {"frame", false, [](OneButtonDialog& d) { d.close(); }, Gui::kModalCancel},
        {"Enter, no default", false, key(Qt::Key_Return), Gui::kModalCancel},
        {"Enter, default", true, key(Qt::Key_Return), Gui::kModalOk},
        {"Esc, no cancel button", false, key(Qt::Key_Escape), Gui::kModalCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        OneButtonDialog dialog;
        if (c.okIsDefault) dialog.setDefaultButton(dialog.button);
        windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
        driver.onNext([&](QWidget*) { c.act(dialog); });
        EXPECT_EQ(dialog.showModal(), c.expected);
    }
}

// Save adds the default extension only when the name has none, so "b" becomes "b.ini" while
// "b.txt" stays. Open resolves "a" to the existing a.ini. A missing file or a cancel returns false
// and leaves fileName at its previous value.
TEST(FileDialog, ExtensionsExistenceAndLastName) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("a.ini");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case {
        Gui::FileDialog::Kind kind;
        std::optional<QString> answer;
        bool chosen;
        QString fileName;  // afterwards
    };
    using Kind = Gui::FileDialog::Kind;
    const QString last = dir.filePath("last.ini");
    const Case cases[] = {
        {Kind::Save, dir.filePath("b"), true, dir.filePath("b.ini")},
        {Kind::Save, dir.filePath("b.txt"), true, dir.filePath("b.txt")},
        {Kind::Save, std::nullopt, false, last},
        {Kind::Open, dir.filePath("a"), true, existing},
        {Kind::Open, dir.filePath("missing"), false, last},
    };
    for (const Case& c : cases) {
        Gui::FileDialogRecorder files;
        Gui::FileDialog dialog(c.kind);
        dialog.defaultExtension = "ini";
        dialog.initialDirectory = dir.path();
        dialog.fileName = last;
        if (c.answer) {
            files.answerNext(*c.answer);
        } else {
            files.cancelNext();
        }
        EXPECT_EQ(dialog.execute(), c.chosen) << c.answer.value_or("cancel").toStdString();
        EXPECT_EQ(dialog.fileName, c.fileName);
        // Exactly one request per execute. It carries the kind, directory and extension, plus the
        // fileName set beforehand, not the answer.
        ASSERT_EQ(files.asked().size(), 1u);
        EXPECT_EQ(files.asked()[0].kind, c.kind);
        EXPECT_EQ(files.asked()[0].initialDirectory, dir.path());
        EXPECT_EQ(files.asked()[0].fileName, last);
        EXPECT_EQ(files.asked()[0].defaultExtension, "ini");
    }
}

// The real dialog proposes the file last chosen in its own folder: accepting the proposal
// takes that file, not a namesake in the initial or the current directory.
TEST(FileDialog, ProposesTheFullPathLastChosen) {
    // Both directories hold an s1.ini, and the current directory is set to the other one. The
    // namesake thus sits in the current directory and also in the initial one, ".".
    QTemporaryDir chosenDir;
    QTemporaryDir otherDir;
    for (const QTemporaryDir* dir : {&chosenDir, &otherDir}) {
        QFile file(dir->filePath("s1.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Saved so it can be restored once both kinds have run.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(otherDir.path()));
    using Kind = Gui::FileDialog::Kind;
    for (const Kind kind : {Kind::Open, Kind::Save}) {
        SCOPED_TRACE(kind == Kind::Open ? "open" : "save");
        Gui::FileDialog dialog(kind);
        dialog.defaultExtension = "ini";
        dialog.initialDirectory = QStringLiteral(".");
        dialog.fileName = chosenDir.filePath("s1.ini");
        QString shownDirectory;
        windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
        driver.onNext([&](QWidget* window) {
            auto* files = qobject_cast<QFileDialog*>(window);
            if (files == nullptr) return;
            // Records which directory the real dialog opened in, before the proposal is accepted.
            shownDirectory = files->directory().absolutePath();
            // The user presses Enter on what is proposed.
            QMetaObject::invokeMethod(files, "accept");
        });
        EXPECT_TRUE(dialog.execute());
        // The dialog opens in the folder of the last chosen file, not in ".".
        EXPECT_EQ(shownDirectory, QDir(chosenDir.path()).absolutePath());
        EXPECT_EQ(dialog.fileName, QDir(chosenDir.path()).absoluteFilePath("s1.ini"));
    }
    QDir::setCurrent(previous);
}

// A failure is shown with its own text, a token store failure with a fixed one.
TEST(ErrorDisplay, Texts) {
    // A standard exception is described by its what() text unchanged.
    EXPECT_EQ(Gui::describeFailure(std::make_exception_ptr(std::runtime_error("не число"))),
              "не число");
    // For rtError the result leaves out the text the exception carries but includes the number 19
    // it was given.
    const QString token = Gui::describeFailure(
        std::make_exception_ptr(rtError("Ошибка токена: внутренний текст", 19, 0)));
    EXPECT_FALSE(token.contains("внутренний текст"));
    EXPECT_TRUE(token.contains("19"));
}

class ThrowingObject : public QObject {
  public:
    bool event(QEvent* event) override {
        // Throws from event delivery itself, outside any slot, so only a barrier around the event
        // loop can catch it.
        if (event->type() == QEvent::User) throw std::runtime_error("сбой обработчика");
        return QObject::event(event);
    }
};

// The exception escapes an event handler inside processEvents. The barrier shows it in a box
// titled "Ошибка", and processing goes on to the timer queued after it.
TEST(ExceptionBarrier, EscapedFailureIsShownAndTheLoopGoesOn) {
    Gui::MessageBoxRecorder boxes;
    ThrowingObject object;
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    bool laterEventRan = false;
    // A zero-delay timer is queued after the throwing event and runs only if the loop survives the
    // exception.
    QTimer::singleShot(0, [&] { laterEventRan = true; });
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "сбой обработчика");
    EXPECT_EQ(boxes.shown()[0].title, "Ошибка");
    EXPECT_TRUE(laterEventRan);
}

TEST(ExceptionBarrier, GuardedSlot) {
    Gui::MessageBoxRecorder boxes;
    QPushButton button;
    struct Handler {
        void run() { throw std::runtime_error("x"); }
    } handler;
    // guarded wraps the member function, so its exception becomes a box instead of escaping from
    // click().
    QObject::connect(&button, &QPushButton::clicked, &button,
                     Gui::guarded(&handler, &Handler::run));
    button.click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "x");
}

// The label is an ordinary control. The owned dialog is a child window with a button of its own.
// enableControls counts how often the restore rule runs.
class BracketWindow : public QWidget, public Gui::BracketedWindow {
  public:
    BracketWindow() : label(new QLabel(this)), owned(new Gui::ModalDialog(this)) {
        label->setObjectName("label");
        owned->setObjectName("owned");
        auto* inner = new QPushButton(owned);
        inner->setObjectName("inner");
    }
    void disableControls() override { Gui::setControlsEnabled(this, false); }
    void enableControls() override {
        Gui::setControlsEnabled(this, true);
        ++ruleApplied;
    }
    QLabel* label;
    Gui::ModalDialog* owned;
    int ruleApplied = 0;
};

// On both a normal exit and an exception, the bracket disables the label but not the owned window
// and sets the wait cursor. Leaving the scope re-enables the label, calls enableControls exactly
// once and removes the override cursor.
TEST(OperationBracket, DisablesWithBusyPointerAndRestoresOnEveryPath) {
    for (const bool throws : {false, true}) {
        BracketWindow window;
        try {
            const Gui::OperationBracket bracket(window);
            EXPECT_FALSE(window.label->isEnabled());
            EXPECT_TRUE(window.owned->isEnabled());  // an owned window is not a control
            ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            if (throws) throw std::runtime_error("handler failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_TRUE(window.label->isEnabled());
        EXPECT_EQ(window.ruleApplied, 1);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST(OperationBracket, FocusReturnsToTheControlThatHadIt) {
    BracketWindow window;
    auto* first = new QPushButton(&window);
    auto* second = new QPushButton(&window);
    first->setObjectName("first");
    second->setObjectName("second");
    // The window must be shown and active before a child can take focus.
    window.show();
    QApplication::setActiveWindow(&window);
    second->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), second);
    {
        const Gui::OperationBracket bracket(window);
        // Disabling the controls takes focus away from the second button while the bracket lasts.
        EXPECT_NE(QApplication::focusWidget(), second);
    }
    EXPECT_EQ(QApplication::focusWidget(), second);
}

// Inside the bracket, a modal window shows the arrow cursor; after it closes, the wait cursor is
// back.
TEST(OperationBracket, WindowsOpenedInsideShowTheNormalPointer) {
    BracketWindow window;
    const Gui::OperationBracket bracket(window);
    Qt::CursorShape inside = Qt::WaitCursor;
    windowtest::ModalScript driver(windowtest::ModalScript::Unplanned::Close);
    driver.onNext([&](QWidget*) {
        inside = QGuiApplication::overrideCursor()->shape();
        // Closing the owned dialog ends showModal so the test can continue.
        window.owned->close();
    });
    window.owned->showModal();
    EXPECT_EQ(inside, Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

}  // namespace
