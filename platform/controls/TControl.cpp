/*
 * Base behaviour shared by every control. Geometry and caption start from the layout definition.
 * Setters that change what is drawn report it to the backend through the form's application, and
 * an equal value is ignored. A screen reader's name is looked up among the form's labels first,
 * then in the hint, then in the caption.
 */
#include "TControl.h"

#include "ControlBackend.h"
#include "TApplication.h"
#include "TForm.h"
#include "TLabel.h"

namespace {

// Blanks and a label's closing colon are nothing a screen reader should say.
std::string spoken(const std::string& text) {
  // Example: "  Name : " begins at 2 and ends at 8. The colon at 7 moves the end back past the
  // blank to 6, giving "Name".
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(' ') + 1;
  if (text[end - 1] == ':') end = text.find_last_not_of(' ', end - 2) + 1;
  return text.substr(begin, end - begin);
}

}  // namespace

TControl::TControl(TForm* form, TControl* parent, const LayoutControl& def)
    : form_(form),
      parent_(parent),
      def_(def),
      left_(def.left),
      top_(def.top),
      width_(def.width),
      height_(def.height),
      caption_(def.text),
      description_(def.prop("description")) {}

TControl::~TControl() = default;

void TControl::SetTop(int top) {
  if (top == top_) return;
  top_ = top;
  Changed();
}

int TControl::WindowLeft() const {
  int x = left_;
  // The form's own position is left out because the result is in its client coordinates: left 8
  // inside a group box at 16 on the form gives 24.
  for (TControl* p = parent_; p && p != form_; p = p->parent_) x += p->left_;
  return x;
}

int TControl::WindowTop() const {
  int y = top_;
  for (TControl* p = parent_; p && p != form_; p = p->parent_) y += p->top_;
  return y;
}

void TControl::SetCaption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  Changed();
}

TCursor TControl::Cursor() const {
  return def_.cursor == "handpoint" ? TCursor::crHandPoint : TCursor::crDefault;
}

TApplication& TControl::App() const { return form_->Application(); }

void TControl::Changed() { App().Backend().controlChanged(*this); }

std::string TControl::AccessibleName() const {
  // The form itself is skipped, since its form_ is itself. Among the labels, the first one in
  // layout order that names this control wins.
  if (form_ && form_ != this)
    for (const auto& c : form_->Controls())
      if (auto* label = dynamic_cast<const TLabel*>(c.get()); label && label->FocusControl() == Name())
        return spoken(label->Caption());
  if (std::string hint = def_.prop("hint"); !hint.empty()) return hint;
  return spoken(caption_);
}

void TControl::SetAccessibleDescription(const std::string& text) {
  if (text == description_) return;
  description_ = text;
  Changed();
}

TAccessibleRole TControl::AccessibleRole() const {
  const std::string role = def_.prop("role");
  if (role == "link") return TAccessibleRole::arLink;
  if (role == "decoration") return TAccessibleRole::arDecoration;
  return TAccessibleRole::arDefault;
}
