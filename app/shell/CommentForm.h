#pragma once
// The comment window: edits the comment of one record of a page's grid. Enter
// in the edit acts as OK; closing the window any other way leaves the result
// at 200, and the caller keeps the old comment.
//
// The methods named after user actions run exactly what the click runs, so
// a test can drive the window without the modal loop: Open(), act, done().

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TCommentForm final : public QDialog {
 public:
  static constexpr int kResultOK = 100;
  static constexpr int kResultClosed = 200;

  // The settings (texts, style) must outlive the window.
  TCommentForm(const TProgSettings& settings, std::string comment, QWidget* parent = nullptr);

  // Open() and the modal run; the result code.
  int Execute();
  // The showing steps: result 200, style, texts, the comment in the edit, focused.
  void Open();
  int ResultCode() const { return resultCode_; }
  // The comment: as given until the window closes, then the edit's text.
  const std::string& Comment() const { return comment_; }

  void OKClicked();
  void done(int result) override;

  QLineEdit* Edit() const { return edit_; }
  QLabel* Label() const { return label_; }
  QPushButton* OKButton() const { return okButton_; }

 private:
  const TProgSettings& settings_;
  std::string comment_;
  QLabel* label_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QPushButton* okButton_ = nullptr;
  int resultCode_ = kResultClosed;
  bool closed_ = false;
};

}  // namespace quorta::gui
