/*
 * Builds the compose screen, stores the recipients, text and attachments callers set, and writes
 * them as one JSON file on Send. The setters store a value and push recipients and text into the
 * form; send() pulls the text back, so body_ picks up typing only then. send() and cancel() both
 * end in finish(), which lets the first result through and queues the report to the delegate.
 */
#include "platform/messageui/message_compose_view_controller.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/json.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/uuid.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/controls/text_view.h"

namespace platform::messageui {

namespace {

bool setting(const char* key) {
  return UserDefaults::standardUserDefaults()->objectForKey(key).boolValue();
}

}  // namespace

// The two fields exist only after loadView() has run, so show() and bodyText() load the view
// before touching them.
class MessageComposeViewController::Form : public ui::ViewController {
 public:
  void loadView() override {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 375, 667));
    root->setBackgroundColor(ui::Color::whiteColor());
    auto name = std::make_shared<ui::Label>(ui::Rect(15, 64, 40, 44));
    name->setText("To:");
    name->setTextColor(ui::Color::grayColor());
    name->setFont(graphics::Font::systemFontOfSize(15));
    root->addSubview(name);
    to_ = std::make_shared<ui::TextField>(ui::Rect(55, 64, 305, 44));
    to_->setFont(graphics::Font::systemFontOfSize(15));
    root->addSubview(to_);
    // The line ends where the To field ends: 64 + 44 = 108 and 107.5 + 0.5 = 108.
    auto line = std::make_shared<ui::View>(ui::Rect(0, 107.5, 375, 0.5));
    line->setBackgroundColor(ui::Color::white(0.8));
    root->addSubview(line);
    body_ = std::make_shared<ui::TextView>(ui::Rect(10, 112, 355, 400));
    body_->setFont(graphics::Font::systemFontOfSize(15));
    root->addSubview(body_);
    setView(root);
  }
  void show(const std::vector<std::string>& to, const std::string& body) {
    loadViewIfNeeded();
    // The comma goes in front of a name only once the text is not empty: {"A", "B"} gives "A, B",
    // and an empty list clears the field.
    std::string names;
    for (const auto& r : to)
      names += (names.empty() ? "" : ", ") + r;
    to_->setText(names);
    body_->setText(body);
  }
  std::string bodyText() {
    loadViewIfNeeded();
    return body_->text();
  }

 private:
  std::shared_ptr<ui::TextField> to_;
  std::shared_ptr<ui::TextView> body_;
};

bool MessageComposeViewController::canSendText() {
  return setting(kCanSendTextSettingKey);
}
bool MessageComposeViewController::canSendAttachments() {
  return setting(kCanSendAttachmentsSettingKey);
}

// The button handlers capture plain this: shared_from_this() cannot be used during construction,
// and an owning capture would form a cycle of controller, form, button and controller.
MessageComposeViewController::MessageComposeViewController() : form_(std::make_shared<Form>()) {
  setViewControllers({form_}, false);
  form_->setTitle("New Message");
  form_->navigationItem()->setLeftBarButtonItem(
      std::make_shared<ui::BarButtonItem>("Cancel", ui::BarButtonItemStyle::Plain,
                                          [this](ui::BarButtonItem&) { cancel(); }));
  form_->navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>("Send", ui::BarButtonItemStyle::Done,
                                          [this](ui::BarButtonItem&) { send(); }));
}

MessageComposeViewController::~MessageComposeViewController() = default;

void MessageComposeViewController::setRecipients(std::vector<std::string> recipients) {
  recipients_ = std::move(recipients);
  form_->show(recipients_, body_);
}

void MessageComposeViewController::setBody(std::string body) {
  body_ = std::move(body);
  form_->show(recipients_, body_);
}

bool MessageComposeViewController::addAttachmentData(Data data,
                                                     std::string typeIdentifier,
                                                     std::string fileName) {
  // Refusal comes before anything is stored, so a false return leaves attachments_ unchanged.
  if (!canSendAttachments())
    return false;
  attachments_.push_back({std::move(data), std::move(typeIdentifier), std::move(fileName)});
  return true;
}

void MessageComposeViewController::send() {
  body_ = form_->bodyText();
  if (!canSendText())
    return finish(MessageComposeResult::Failed);
  Value to = Value(Array());
  for (const auto& r : recipients_)
    to.append(text::sanitizedUTF8(r));
  Value files = Value(Array());
  for (const auto& a : attachments_)
    files.append(Value::dictionary({{"fileName", text::sanitizedUTF8(a.fileName)},
                                    {"type", text::sanitizedUTF8(a.mimeType)},
                                    {"sha256", sha256Hex(a.data)}}));
  auto json = JSONSerialization::dataWithJSONObject(Value::dictionary(
      {{"recipients", to}, {"body", text::sanitizedUTF8(body_)}, {"attachments", files}}));
  std::filesystem::path folder = std::filesystem::path(appHome()) / "Library" / "Outbox";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string path = (folder / (UUID().UUIDString() + ".message.json")).string();
  // O_EXCL makes open fail instead of overwriting an existing file, O_NOFOLLOW refuses a symbolic
  // link as the last path component, and 0600 limits access to the owner. Missing JSON gives -1
  // and ends as Failed, like a failed open. A folder that could not be created shows up here too,
  // as ec is not read.
  int fd = json ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                : -1;
  bool ok = fd >= 0 && ::write(fd, json->data(), json->size()) == static_cast<ssize_t>(json->size());
  if (fd >= 0)
    ::close(fd);
  finish(ok ? MessageComposeResult::Sent : MessageComposeResult::Failed);
}

void MessageComposeViewController::cancel() {
  finish(MessageComposeResult::Cancelled);
}

// The controller must be owned by a shared_ptr, as shared_from_this() is used. The report is
// queued rather than made inside send() or cancel(), and self keeps the controller alive during
// the delegate's call.
void MessageComposeViewController::finish(MessageComposeResult result) {
  if (finished_)
    return;
  finished_ = true;
  std::weak_ptr<MessageComposeViewController> weak =
      std::static_pointer_cast<MessageComposeViewController>(shared_from_this());
  DispatchQueue::main()->async([weak, result] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto d = self->delegate_.lock())
      d->messageComposeViewControllerDidFinishWithResult(*self, result);
  });
}

}  // namespace platform::messageui
