#pragma once

// Open-file and save-file dialogs that keep their settings and the last file chosen:
//
//   Gui::FileDialog dialog(Gui::FileDialog::Kind::Save);
//   dialog.defaultExtension = "ini";        // appended to a chosen name without one
//   dialog.initialDirectory = "...";        // optional
//   dialog.filter = "INI (*.ini)";          // optional
//   if (dialog.execute()) use(dialog.fileName);
//
// The open dialog takes only a file that exists. fileName keeps the full path last chosen and
// is offered again next time, in its own folder (initialDirectory serves only before that).
//
// Tests answer in advance and read back what was asked:
//
//   Gui::FileDialogRecorder files;          // while it lives no dialog appears
//   files.answerNext("/tmp/a");             // or files.cancelNext(); unanswered ones cancel
//   ...
//   files.asked()[0].kind / .initialDirectory / .defaultExtension / .fileName

#include <QString>
#include <deque>
#include <optional>
#include <vector>

namespace Gui {

class FileDialog {
  public:
    enum class Kind { Open, Save };

    explicit FileDialog(Kind kind) : kind_(kind) {}

    // Lets the user choose a file; true and fileName set when one was chosen.
    bool execute();
    Kind kind() const { return kind_; }

    QString title;
    QString filter;
    QString defaultExtension;
    QString initialDirectory;
    QString fileName;

  private:
    Kind kind_;
};

struct AskedFile {
    FileDialog::Kind kind;
    QString title;
    QString filter;
    QString defaultExtension;
    QString initialDirectory;
    QString fileName;
};

// Replaces the dialogs by recorded, pre-answered ones for as long as it lives.
class FileDialogRecorder {
  public:
    FileDialogRecorder();
    ~FileDialogRecorder();
    FileDialogRecorder(const FileDialogRecorder&) = delete;
    FileDialogRecorder& operator=(const FileDialogRecorder&) = delete;

    // The path the next dialog returns, as if typed by the user.
    void answerNext(const QString& path) { answers_.push_back({true, path}); }
    void cancelNext() { answers_.push_back({false, QString()}); }
    const std::vector<AskedFile>& asked() const { return asked_; }

  private:
    friend class FileDialog;
    std::optional<QString> record(const FileDialog& dialog);

    struct Answer {
        bool chosen;
        QString path;
    };
    std::deque<Answer> answers_;
    std::vector<AskedFile> asked_;
};

}  // namespace Gui
