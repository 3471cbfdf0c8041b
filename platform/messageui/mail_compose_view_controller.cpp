/*
 * Keeps one mail draft and a form that displays it: each setter changes the draft and refills the
 * whole form. Sending reads the subject and a plain body back, checks the draft, writes the
 * attachments to disk and starts the mail program with their paths. Success, failure and
 * cancelling all end in finish, which tells the delegate later on the main queue. The finished_
 * flag is shared by these paths and lets one outcome through. The controller must be owned by a
 * shared_ptr, because send and finish call shared_from_this.
 */
#include "platform/messageui/mail_compose_view_controller.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/messageui/hand_off.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/controls/text_view.h"

namespace platform::messageui {

namespace {

// The separator goes in only once there is text before it, so "a" and "b" give "a, b" and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const auto& s : items)
    out += (out.empty() ? "" : separator) + s;
  return out;
}

// An empty setting counts as unset, so the program name is never empty.
std::string handOffProgram() {
  auto program = UserDefaults::standardUserDefaults()->stringForKey(
      MailComposeViewController::kHandOffProgramSettingKey);
  return program && !program->empty() ? *program : "xdg-email";
}

}  // namespace

// The form: one row per header field, the body, the attachments' names.
class MailComposeViewController::Form : public ui::ViewController {
 public:
  void loadView() override {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 375, 667));
    root->setBackgroundColor(ui::Color::whiteColor());
    double y = 64;
    // Looping over the members' addresses lets one body create all three fields; comparing the
    // address with the members then picks the matching caption.
    for (auto* row : {&to_, &cc_, &subject_}) {
      static const char* const kNames[] = {"To:", "Cc/Bcc:", "Subject:"};
      static const char* const kFieldNames[] = {"To", "Cc/Bcc", "Subject"};
      auto name = std::make_shared<ui::Label>(ui::Rect(15, y, 80, 44));
      name->setText(kNames[row == &to_ ? 0 : row == &cc_ ? 1 : 2]);
      name->setTextColor(ui::Color::grayColor());
      name->setFont(graphics::Font::systemFontOfSize(15));
      root->addSubview(name);
      *row = std::make_shared<ui::TextField>(ui::Rect(95, y, 265, 44));
      // A screen reader names the field by its caption, also while it is empty.
      (*row)->setAccessibilityLabel(kFieldNames[row == &to_ ? 0 : row == &cc_ ? 1 : 2]);
      (*row)->setFont(graphics::Font::systemFontOfSize(15));
      root->addSubview(*row);
      auto line = std::make_shared<ui::View>(ui::Rect(15, y + 43.5, 360, 0.5));
      line->setBackgroundColor(ui::Color::white(0.8));
      root->addSubview(line);
      y += 44;
    }
    // The rows start at 64, 108 and 152, which leaves y at 196. The body then runs from 200 for
    // 667 - 196 - 60 = 411 and ends at 611, just above the attachment label at 615.
    body_ = std::make_shared<ui::TextView>(ui::Rect(10, y + 4, 355, 667 - y - 60));
    body_->setFont(graphics::Font::systemFontOfSize(15));
    root->addSubview(body_);
    attachments_ = std::make_shared<ui::Label>(ui::Rect(15, 667 - 52, 345, 44));
    attachments_->setFont(graphics::Font::systemFontOfSize(13));
    attachments_->setTextColor(ui::Color::darkGrayColor());
    attachments_->setNumberOfLines(2);
    root->addSubview(attachments_);
    setView(root);
  }

  void show(const MailDraft& d) {
    // The fields are created in loadView, and the setters may run before the form is ever on
    // screen, so the view has to be built first.
    loadViewIfNeeded();
    to_->setText(joined(d.toRecipients, ", "));
    // Cc and Bcc share one row, Cc first. They are joined in a copy, so the draft keeps the two
    // lists apart for sending.
    std::vector<std::string> copies = d.ccRecipients;
    copies.insert(copies.end(), d.bccRecipients.begin(), d.bccRecipients.end());
    cc_->setText(joined(copies, ", "));
    subject_->setText(d.subject);
    // HTML shows as its text: the composer does not render pages.
    body_->setText(d.body);
    std::vector<std::string> names;
    for (const auto& a : d.attachments)
      names.push_back(a.fileName);
    attachments_->setText(names.empty() ? "" : "Attachments: " + joined(names, ", "));
    setTitle(d.subject.empty() ? "New Message" : d.subject);
  }

  // What the user typed back into the draft.
  void read(MailDraft& d) {
    loadViewIfNeeded();
    d.subject = subject_->text();
    // An HTML body stays as the draft has it, so the source given by the caller is what gets sent.
    if (!d.bodyIsHTML)
      d.body = body_->text();
  }

 private:
  std::shared_ptr<ui::TextField> to_, cc_, subject_;
  std::shared_ptr<ui::TextView> body_;
  std::shared_ptr<ui::Label> attachments_;
};

bool MailComposeViewController::canSendMail() {
  // A stored setting wins either way, even a false while the program is installed. Only when it is
  // unset does the PATH decide.
  Value setting = UserDefaults::standardUserDefaults()->objectForKey(kCanSendMailSettingKey);
  if (!setting.isNull())
    return setting.boolValue();
  return programOnPath(handOffProgram());
}

MailComposeViewController::MailComposeViewController() : form_(std::make_shared<Form>()) {
  setViewControllers({form_}, false);
  form_->navigationItem()->setLeftBarButtonItem(
      std::make_shared<ui::BarButtonItem>("Cancel", ui::BarButtonItemStyle::Plain,
                                          [this](ui::BarButtonItem&) { cancel(); }));
  form_->navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>("Send", ui::BarButtonItemStyle::Done,
                                          [this](ui::BarButtonItem&) { send(); }));
  // Showing the still empty draft builds the form and gives it the title "New Message" before any
  // setter is called.
  form_->show(draft_);
}

MailComposeViewController::~MailComposeViewController() = default;

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
  draft_.toRecipients = std::move(recipients);
  form_->show(draft_);
}
void MailComposeViewController::setCcRecipients(std::vector<std::string> recipients) {
  draft_.ccRecipients = std::move(recipients);
  form_->show(draft_);
}
void MailComposeViewController::setBccRecipients(std::vector<std::string> recipients) {
  draft_.bccRecipients = std::move(recipients);
  form_->show(draft_);
}
void MailComposeViewController::setSubject(std::string subject) {
  draft_.subject = std::move(subject);
  form_->show(draft_);
}
void MailComposeViewController::setMessageBody(std::string body, bool isHTML) {
  draft_.body = std::move(body);
  draft_.bodyIsHTML = isHTML;
  form_->show(draft_);
}
void MailComposeViewController::addAttachmentData(Data data, std::string mimeType, std::string fileName) {
  draft_.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
  form_->show(draft_);
}

// The checks run from cheap to costly, and files are written only once the addresses have passed,
// so a bad address leaves no folder behind. Each failed step ends the composer through finish.
void MailComposeViewController::send() {
  // Ignores a second tap while the mail program is running or after an outcome has been settled.
  if (finished_)
    return;
  // Must come before the checks and the arguments, which all work from the draft and not from the
  // fields.
  form_->read(draft_);
  if (!canSendMail())
    return finish(MailComposeResult::Failed,
                  Error(kErrorDomain, kErrorNotAvailable, "Mail cannot be sent from here."));
  if (auto addresses = checkMailAddresses(draft_); !addresses)
    return finish(MailComposeResult::Failed, addresses.error());
  auto files = writeAttachmentsToOutbox(draft_);
  if (!files)
    return finish(MailComposeResult::Failed, files.error());
  // The mail program opens a new mail with the subject, the body and each attachment.
  std::vector<std::string> argv{handOffProgram(), "--utf8"};
  if (!draft_.subject.empty()) {
    argv.push_back("--subject");
    // Keeps the subject on one line, as a header needs.
    argv.push_back(mailHeaderLine(draft_.subject));
  }
  if (!draft_.body.empty()) {
    argv.push_back("--body");
    // The program is told to expect UTF-8, so invalid bytes are replaced first.
    argv.push_back(text::sanitizedUTF8(draft_.body));
  }
  for (const auto& file : *files) {
    argv.push_back("--attach");
    argv.push_back(file);
  }
  // Addresses go in one mailto: URI, so none can pass for an option.
  const auto address = text::AsciiSet(text::AsciiSet::unreserved()).add("@");
  std::string to;
  for (const auto& a : draft_.toRecipients)
    to += (to.empty() ? "" : ",") + text::percentEncode(a, address);
  std::string copies;
  // Each copy gets its own field, the first after "?" and the others after "&". Two Cc and one Bcc
  // give "?cc=…&cc=…&bcc=…".
  for (const auto& [name, list] :
       {std::pair{"cc", &draft_.ccRecipients}, std::pair{"bcc", &draft_.bccRecipients}})
    for (const auto& a : *list)
      copies +=
          std::string(copies.empty() ? "?" : "&") + name + "=" + text::percentEncode(a, address);
  argv.push_back("mailto:" + to + copies);
  // Set before the program starts, so that neither Send nor Cancel acts while its exit is awaited.
  finished_ = true;
  // A weak pointer lets the composer go away while the program runs; the exit status is then
  // dropped.
  std::weak_ptr<MailComposeViewController> weak =
      std::static_pointer_cast<MailComposeViewController>(shared_from_this());
  runHandOff(std::move(argv), [weak](int status) {
    if (auto self = weak.lock()) {
      // Lifts the block set for the wait, since finish returns at once while the flag is set. It
      // sets the flag again itself.
      self->finished_ = false;
      if (status == 0)
        self->finish(MailComposeResult::Sent, std::nullopt);
      else
        self->finish(MailComposeResult::Failed,
                     Error(kErrorDomain, kErrorHandOff, "The mail program did not take the mail."));
    }
  });
}

// Has no effect during a running hand-off or after an outcome, because finish tests the flag.
void MailComposeViewController::cancel() {
  finish(MailComposeResult::Cancelled, std::nullopt);
}

void MailComposeViewController::finish(MailComposeResult result, std::optional<Error> error) {
  if (finished_)
    return;
  // Set here and not in the posted block, so a second call before the block runs is already turned
  // away.
  finished_ = true;
  std::weak_ptr<MailComposeViewController> weak =
      std::static_pointer_cast<MailComposeViewController>(shared_from_this());
  // Posting lets the button's handler return before the delegate dismisses the composer. The
  // locked pointer keeps the composer alive during the call, and a delegate that is gone is
  // skipped.
  DispatchQueue::main()->async([weak, result, error] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto d = self->delegate_.lock())
      d->mailComposeControllerDidFinishWithResult(*self, result, error);
  });
}

}  // namespace platform::messageui
