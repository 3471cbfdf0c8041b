/*
 * Parses mail text with GMime and copies what the tests compare into a ParsedMail. The values are
 * copied because the strings GMime hands out belong to the message, which is released at the end.
 * A part with a file name becomes an attachment, a part without one the body.
 */
#include "tests/platform/messageui/mail_reader.h"

#include <gmime/gmime.h>

namespace platform::messageui {

// Text that cannot be parsed gives a ParsedMail with empty fields, not an error.
ParsedMail parseBack(const std::string& text) {
  g_mime_init();
  ParsedMail out;
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(text.data(), text.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  g_object_unref(stream);
  if (!message)
    return out;
  if (const char* s = g_mime_message_get_subject(message))
    out.subject = s;
  InternetAddressList* to = g_mime_message_get_to(message);
  // The cast expects plain mailboxes in the To header, not groups.
  for (int i = 0; i < internet_address_list_length(to); ++i)
    out.to.push_back(internet_address_mailbox_get_addr(
        INTERNET_ADDRESS_MAILBOX(internet_address_list_get_address(to, i))));
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
  for (int i = 0; i < g_mime_header_list_get_count(headers); ++i)
    out.headerNames.push_back(g_mime_header_get_name(g_mime_header_list_get_header_at(headers, i)));
  GMimeObject* root = g_mime_message_get_mime_part(message);
  auto readPart = [&](GMimeObject* object) {
    GMimePart* part = GMIME_PART(object);
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    GMimeStream* mem = g_mime_stream_mem_new();
    // Writing the content out also undoes its transfer encoding, such as base64, so the stream
    // receives the original bytes.
    g_mime_data_wrapper_write_to_stream(content, mem);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    // Copied by length, since the content may hold zero bytes, and before the stream that owns the
    // array is released.
    std::string data(reinterpret_cast<char*>(bytes->data), bytes->len);
    g_object_unref(mem);
    if (const char* name = g_mime_part_get_filename(part)) {
      out.attachments.emplace_back(name, data);
    } else {
      char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object));
      out.bodyType = type;
      g_free(type);
      // In UTF-8, whatever charset the part was written in.
      char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
      out.body = text ? text : "";
      g_free(text);
    }
  };
  // Direct children are read in their order in the mail; a mail of a single part has that part as
  // its root.
  if (GMIME_IS_MULTIPART(root)) {
    for (int i = 0; i < g_mime_multipart_get_count(GMIME_MULTIPART(root)); ++i)
      readPart(g_mime_multipart_get_part(GMIME_MULTIPART(root), i));
  } else {
    readPart(root);
  }
  g_object_unref(message);
  return out;
}

}  // namespace platform::messageui
