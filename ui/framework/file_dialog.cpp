#include "ui/framework/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "ui/framework/pointer_override.h"

namespace Gui {
namespace {

FileDialogRecorder* activeRecorder = nullptr;

QString withDefaultExtension(const QString& path, const QString& extension) {
    if (extension.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    return path + '.' + extension;
}

std::optional<QString> askUser(const FileDialog& settings) {
    const bool open = settings.kind() == FileDialog::Kind::Open;
    QFileDialog dialog(nullptr, settings.title, settings.initialDirectory, settings.filter);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(settings.defaultExtension);
    // Saving writes into the chosen file in place, keeping its other sections and comments,
    // so choosing an existing file is the normal way to update it: no overwrite question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !open);
    // The file last chosen is proposed with its folder: the initial directory serves only
    // until then, so that accepting the proposal takes that file and no namesake elsewhere.
    if (!settings.fileName.isEmpty()) {
        const QFileInfo last(settings.fileName);
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.absoluteFilePath());
    }
    const NormalPointer normalPointer;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace

FileDialogRecorder::FileDialogRecorder() {
    activeRecorder = this;
}

FileDialogRecorder::~FileDialogRecorder() {
    if (activeRecorder == this) activeRecorder = nullptr;
}

std::optional<QString> FileDialogRecorder::record(const FileDialog& dialog) {
    asked_.push_back({dialog.kind(), dialog.title, dialog.filter, dialog.defaultExtension,
                      dialog.initialDirectory, dialog.fileName});
    if (answers_.empty()) return std::nullopt;
    const Answer answer = answers_.front();
    answers_.pop_front();
    if (!answer.chosen) return std::nullopt;
    return answer.path;
}

bool FileDialog::execute() {
    const std::optional<QString> chosen =
        activeRecorder != nullptr ? activeRecorder->record(*this) : askUser(*this);
    if (!chosen || chosen->isEmpty()) return false;
    const QString path = withDefaultExtension(*chosen, defaultExtension);
    if (kind_ == Kind::Open && !QFileInfo(path).isFile()) return false;
    fileName = QFileInfo(path).absoluteFilePath();
    return true;
}

}  // namespace Gui
