// The message written with GMime.
#include <fcntl.h>
#include <gmime/gmime.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/foundation/app_home.h"
#include "platform/foundation/text.h"
#include "platform/foundation/uuid.h"
#include "platform/foundation/write_all.h"
#include "platform/messageui/mail_message.h"

namespace platform::messageui {

namespace {

void initGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

template <typename T>
struct Unref {
  void operator()(T* p) const {
    if (p)
      g_object_unref(p);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, Unref<T>>;

bool holdsControl(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return true;
  return false;
}

// One plain mailbox, added to the list of its kind.
Status addMailbox(GMimeMessage* message, GMimeAddressType type, const std::string& address) {
  Error invalid(kErrorDomain, kErrorInvalidAddress, "\"" + text::sanitizedUTF8(address).substr(0, 80) +
                                                        "\" is not a mail address.");
  if (address.empty() || holdsControl(address) || !text::isValidUTF8(address))
    return invalid;
  GPtr<InternetAddressList> parsed(internet_address_list_parse(nullptr, address.c_str()));
  if (!parsed || internet_address_list_length(parsed.get()) != 1)
    return invalid;
  InternetAddress* one = internet_address_list_get_address(parsed.get(), 0);
  if (!INTERNET_ADDRESS_IS_MAILBOX(one))
    return invalid;
  const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(one));
  if (!addr || !std::strchr(addr, '@'))
    return invalid;
  internet_address_list_add(g_mime_message_get_addresses(message, type), one);
  return {};
}

std::string oneLine(const std::string& s) {
  std::string out = text::sanitizedUTF8(s);
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\t')
      c = ' ';
  return out;
}

std::pair<std::string, std::string> splitType(const std::string& mime) {
  auto slash = mime.find('/');
  if (slash == std::string::npos || holdsControl(mime) || slash == 0 || slash + 1 == mime.size())
    return {"application", "octet-stream"};
  return {mime.substr(0, slash), mime.substr(slash + 1)};
}

}  // namespace

Result<std::string> composeMailMessage(const MailDraft& draft, std::int64_t dateMs) {
  initGMime();
  GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
  for (const auto& [list, type] :
       {std::pair{&draft.toRecipients, GMIME_ADDRESS_TYPE_TO},
        std::pair{&draft.ccRecipients, GMIME_ADDRESS_TYPE_CC},
        std::pair{&draft.bccRecipients, GMIME_ADDRESS_TYPE_BCC}})
    for (const auto& address : *list)
      if (auto ok = addMailbox(message.get(), type, address); !ok)
        return ok.error();
  g_mime_message_set_subject(message.get(), oneLine(draft.subject).c_str(), "utf-8");
  GDateTime* date = g_date_time_new_from_unix_utc(dateMs / 1000);
  g_mime_message_set_date(message.get(), date);
  g_date_time_unref(date);
  std::string id = UUID().UUIDString() + "@kestravon.invalid";
  g_mime_message_set_message_id(message.get(), id.c_str());

  GPtr<GMimeTextPart> body(g_mime_text_part_new_with_subtype(draft.bodyIsHTML ? "html" : "plain"));
  g_mime_text_part_set_text(body.get(), text::sanitizedUTF8(draft.body).c_str());
  if (draft.attachments.empty()) {
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(body.get()));
  } else {
    GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(body.get()));
    for (const auto& a : draft.attachments) {
      auto [type, subtype] = splitType(a.mimeType);
      GPtr<GMimePart> part(g_mime_part_new_with_type(type.c_str(), subtype.c_str()));
      GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(
          reinterpret_cast<const char*>(a.data.data()), a.data.size()));
      GPtr<GMimeDataWrapper> content(
          g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
      g_mime_part_set_content(part.get(), content.get());
      g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
      g_mime_object_set_disposition(GMIME_OBJECT(part.get()), "attachment");
      // The name is the recipient's to see, never a path.
      std::string name = oneLine(std::filesystem::path(a.fileName).filename().string());
      g_mime_part_set_filename(part.get(), name.empty() ? "attachment" : name.c_str());
      g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
    }
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
  }

  GPtr<GMimeStream> out(g_mime_stream_mem_new());
  if (g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), nullptr, out.get()) < 0)
    return Error(kErrorDomain, kErrorStorage, "The message cannot be written.");
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

Result<std::string> writeMailToOutbox(const MailDraft& draft, std::int64_t dateMs) {
  auto text = composeMailMessage(draft, dateMs);
  if (!text)
    return text.error();
  std::filesystem::path folder = std::filesystem::path(appHome()) / "Library" / "Outbox";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec)
    return Error(kErrorDomain, kErrorStorage, "The outbox cannot be made.");
  std::string path = (folder / (UUID().UUIDString() + ".eml")).string();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return Error(kErrorDomain, kErrorStorage, "The outbox cannot be written.");
  bool ok = writeAll(fd, *text) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    ::unlink(path.c_str());
    return Error(kErrorDomain, kErrorStorage, "The outbox cannot be written.");
  }
  return path;
}

}  // namespace platform::messageui
