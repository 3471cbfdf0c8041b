// The message written with GMime.
#include <fcntl.h>
#include <gmime/gmime.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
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

// GMime must be initialised before its other calls, so both public functions that build a message
// start here. The once flag makes repeated and concurrent calls harmless.
void initGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Gives back one GObject reference. GMime's add and set calls used below take a reference of their
// own, so each local pointer can drop its own at the end of its scope while the message keeps the
// part.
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
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
  // count as control characters.
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return true;
  return false;
}

// One plain mailbox, added to the list of its kind.
Status addMailbox(GMimeMessage* message, GMimeAddressType type, const std::string& address) {
  Error invalid(kErrorDomain, kErrorInvalidAddress, "\"" + text::sanitizedUTF8(address).substr(0, 80) +
                                                        "\" is not a mail address.");
  // Refusing control characters also refuses an embedded NUL, at which c_str() would end the text
  // and leave the rest unparsed.
  if (address.empty() || holdsControl(address) || !text::isValidUTF8(address))
    return invalid;
  GPtr<InternetAddressList> parsed(internet_address_list_parse(nullptr, address.c_str()));
  // The parser accepts whole lists, so "a@x, b@x" gives two entries and is refused.
  if (!parsed || internet_address_list_length(parsed.get()) != 1)
    return invalid;
  InternetAddress* one = internet_address_list_get_address(parsed.get(), 0);
  // A single entry can also be a named group of addresses, which is not one mailbox.
  if (!INTERNET_ADDRESS_IS_MAILBOX(one))
    return invalid;
  const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(one));
  // The parser also takes a bare local name such as "root"; a mail address needs the "@".
  if (!addr || !std::strchr(addr, '@'))
    return invalid;
  // The entry is only borrowed from the parsed list. The message's list takes its own reference,
  // so the entry outlives the parsed one.
  internet_address_list_add(g_mime_message_get_addresses(message, type), one);
  return {};
}

std::pair<std::string, std::string> splitType(const std::string& mime) {
  // "image/jpeg" splits into "image" and "jpeg". A missing half falls back to the generic binary
  // type: in "image/" the slash is at 5, and 5 + 1 equals the size.
  auto slash = mime.find('/');
  if (slash == std::string::npos || holdsControl(mime) || slash == 0 || slash + 1 == mime.size())
    return {"application", "octet-stream"};
  return {mime.substr(0, slash), mime.substr(slash + 1)};
}

}  // namespace

std::string mailHeaderLine(const std::string& s) {
  std::string out = text::sanitizedUTF8(s);
  // Replacing single bytes is enough, since these ASCII values never occur inside a multi-byte
  // UTF-8 character. CR LF becomes two spaces, so the length stays the same.
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\t')
      c = ' ';
  return out;
}

namespace {

Status addMailboxes(GMimeMessage* message, const MailDraft& draft) {
  // The pairs hold pointers, so no list is copied. The first address that fails ends the walk, and
  // its error names it.
  for (const auto& [list, type] :
       {std::pair{&draft.toRecipients, GMIME_ADDRESS_TYPE_TO},
        std::pair{&draft.ccRecipients, GMIME_ADDRESS_TYPE_CC},
        std::pair{&draft.bccRecipients, GMIME_ADDRESS_TYPE_BCC}})
    for (const auto& address : *list)
      if (auto ok = addMailbox(message, type, address); !ok)
        return ok.error();
  return {};
}

}  // namespace

// Fills a message that is then thrown away, so an address passes here by exactly the rules
// composeMailMessage applies.
Status checkMailAddresses(const MailDraft& draft) {
  initGMime();
  GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
  return addMailboxes(message.get(), draft);
}

Result<std::string> composeMailMessage(const MailDraft& draft, std::int64_t dateMs) {
  initGMime();
  GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
  if (auto ok = addMailboxes(message.get(), draft); !ok)
    return ok.error();
  g_mime_message_set_subject(message.get(), mailHeaderLine(draft.subject).c_str(), "utf-8");
  // GLib wants whole seconds, so 1500 ms becomes 1.
  GDateTime* date = g_date_time_new_from_unix_utc(dateMs / 1000);
  g_mime_message_set_date(message.get(), date);
  g_date_time_unref(date);
  // A fresh UUID makes the id unique, and the reserved .invalid domain can never belong to a real
  // host.
  std::string id = UUID().UUIDString() + "@kestravon.invalid";
  g_mime_message_set_message_id(message.get(), id.c_str());

  GPtr<GMimeTextPart> body(g_mime_text_part_new_with_subtype(draft.bodyIsHTML ? "html" : "plain"));
  g_mime_text_part_set_text(body.get(), text::sanitizedUTF8(draft.body).c_str());
  // Without attachments the body is the whole content. Otherwise a multipart/mixed holds the body
  // first and then the attachments in draft order.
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
      // DEFAULT says that the bytes in the stream are not encoded yet; base64 is set on the part
      // below and applied when the message is written.
      GPtr<GMimeDataWrapper> content(
          g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
      g_mime_part_set_content(part.get(), content.get());
      g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
      g_mime_object_set_disposition(GMIME_OBJECT(part.get()), "attachment");
      // The name is the recipient's to see, never a path.
      std::string name = mailHeaderLine(std::filesystem::path(a.fileName).filename().string());
      // Only the last path component remains, so "dir/a.txt" is sent as "a.txt". A name ending in
      // a slash leaves nothing and becomes "attachment".
      g_mime_part_set_filename(part.get(), name.empty() ? "attachment" : name.c_str());
      g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
    }
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
  }

  GPtr<GMimeStream> out(g_mime_stream_mem_new());
  if (g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), nullptr, out.get()) < 0)
    return Error(kErrorDomain, kErrorStorage, "The message cannot be written.");
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  // The array belongs to the stream, so its bytes are copied before the stream is released. The
  // explicit length is needed because the array has no terminating NUL.
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

namespace {

constexpr auto kOutboxKeepsFolders = std::chrono::hours(24);

// What the recipient sees and the mail program opens: the last component of the name, without
// control characters or a leading dot; "attachment" when nothing is left.
std::string attachmentFileName(const std::string& given) {
  std::string name = mailHeaderLine(std::filesystem::path(given).filename().string());
  // Dots and spaces go in one loop because they can alternate: " . a.txt" becomes "a.txt", which
  // is not a hidden file.
  while (!name.empty() && (name.front() == '.' || name.front() == ' '))
    name.erase(name.begin());
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  // Keeps the last 200 bytes, so the extension survives and a number still fits within the usual
  // limit of 255 bytes for a file name.
  if (name.size() > 200)
    name = name.substr(name.size() - 200);
  // The cut counts bytes and can split a character; the name is then no longer valid UTF-8 and the
  // fallback is used.
  return name.empty() || !text::isValidUTF8(name) ? std::string("attachment") : name;
}

// "name.ext", "name-2.ext", … : the first not taken yet.
std::string unusedName(const std::string& name, std::vector<std::string>& taken) {
  std::string candidate = name;
  const auto dot = name.rfind('.');
  // The number goes before the last extension: a second "a.txt" becomes "a-2.txt", a third
  // "a-3.txt", and "a.tar.gz" becomes "a.tar-2.gz". A name without a dot gets it at the end.
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  for (int n = 2; std::find(taken.begin(), taken.end(), candidate) != taken.end(); ++n)
    candidate = stem + "-" + std::to_string(n) + ext;
  taken.push_back(candidate);
  return candidate;
}

void removeOldOutboxFolders(const std::filesystem::path& outbox) {
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  // With the error code given, an outbox that cannot be opened yields an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(outbox, ec)) {
    // A separate error for each entry lets the sweep go on past one that cannot be read or
    // removed.
    std::error_code entryError;
    // is_directory follows links, so a link to a folder needs its own test to be left alone.
    if (!entry.is_directory(entryError) || entry.is_symlink(entryError))
      continue;
    const auto written = entry.last_write_time(entryError);
    if (!entryError && now - written > kOutboxKeepsFolders)
      std::filesystem::remove_all(entry.path(), entryError);
  }
}

Status writePrivateFile(const std::string& path, const Data& data) {
  // O_EXCL makes the open fail if the name already exists, so nothing is overwritten, and mode
  // 0600 applies from the moment the file is created.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return Error(kErrorDomain, kErrorStorage, "The outbox cannot be written.");
  // The sync runs only after a full write, and its failure counts too, so a path is returned only
  // for data that reached the disk.
  bool ok = writeAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    ::unlink(path.c_str());
    return Error(kErrorDomain, kErrorStorage, "The outbox cannot be written.");
  }
  return {};
}

}  // namespace

Result<std::vector<std::string>> writeAttachmentsToOutbox(const MailDraft& draft) {
  const std::filesystem::path outbox = std::filesystem::path(appHome()) / "Library" / "Outbox";
  std::error_code ec;
  std::filesystem::create_directories(outbox, ec);
  if (ec)
    return Error(kErrorDomain, kErrorStorage, "The outbox cannot be made.");
  // Runs before the early return, so a mail without attachments also clears old folders, though it
  // creates none.
  removeOldOutboxFolders(outbox);
  std::vector<std::string> paths;
  if (draft.attachments.empty())
    return paths;
  const std::filesystem::path folder = outbox / UUID().UUIDString();
  // Plain mkdir fails if the folder exists and sets the private mode at creation, before any file
  // is inside.
  if (::mkdir(folder.c_str(), 0700) != 0)
    return Error(kErrorDomain, kErrorStorage, "The outbox cannot be made.");
  std::vector<std::string> taken;
  for (const auto& a : draft.attachments) {
    std::string path = (folder / unusedName(attachmentFileName(a.fileName), taken)).string();
    if (auto written = writePrivateFile(path, a.data); !written) {
      // One failed file removes the whole folder, so the caller gets either all paths or none. The
      // result of the removal is not looked at, which keeps the write error as the one reported.
      std::filesystem::remove_all(folder, ec);
      return written.error();
    }
    paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace platform::messageui
