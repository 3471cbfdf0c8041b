// The secret store in the desktop keyring (the Secret Service over the session
// bus), through libsecret. Items carry the attributes "service" and "account",
// so entries added with `secret-tool store ... service S account A` are found.
#include <libsecret/secret.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/secrets/secret_store.h"

namespace platform::secrets {

namespace {

// Milliseconds, so two seconds. It bounds only the NameHasOwner call in openKeyringSecretStore;
// the other blocking calls there are not given this limit.
constexpr int kNameOwnerTimeoutMs = 2000;

const SecretSchema* keyringSchema() {
  // Built once on first use and never freed, so the pointer handed to libsecret stays valid for
  // the whole process. The braces zero the struct, and the attribute slot after "account" thus has
  // a null name, which ends the list.
  static const SecretSchema* schema = [] {
    auto* s = new SecretSchema{};
    s->name = "org.kestravon.Secret";
    // Items stored by other tools (secret-tool) under the same attributes match too.
    s->flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s->attributes[0].name = "service";
    s->attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    s->attributes[1].name = "account";
    s->attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return schema;
}

// Takes the GError; its text names the failure, never a secret.
Error keyringError(GError* error, const char* what) {
  std::string text = std::string("The keyring ") + what;
  // Without a GError the text simply ends after what; with one it reads like "The keyring could
  // not be read: <message>."
  if (error) {
    text += ": ";
    text += error->message;
    g_error_free(error);
  }
  return Error(kErrorDomain, kErrorStorage, text + ".");
}

// Takes and frees the GError as keyringError does, but reports kErrorUnavailable instead of
// kErrorStorage: it serves the steps before a store exists, while keyringError serves calls on an
// open store.
Error unavailable(const std::string& why, GError* error = nullptr) {
  std::string text = "No keyring: " + why;
  if (error) {
    text += " (";
    text += error->message;
    text += ")";
    g_error_free(error);
  }
  return Error(kErrorDomain, kErrorUnavailable, text + ".");
}

// Owns one reference to the attribute table for the length of a call. Copying is deleted because
// two owners would release the same reference twice.
class Attributes {
 public:
  // A null account builds a table with the service alone, which matches the items of all its
  // accounts. The nullptr that ends each argument list is required, since the function is
  // variadic.
  Attributes(const std::string& service, const std::string* account) {
    table_ = account
                 ? secret_attributes_build(keyringSchema(), "service", service.c_str(), "account",
                                           account->c_str(), nullptr)
                 : secret_attributes_build(keyringSchema(), "service", service.c_str(), nullptr);
  }
  ~Attributes() { g_hash_table_unref(table_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  GHashTable* get() const { return table_; }

 private:
  GHashTable* table_;
};

class KeyringStore final : public SecretStore {
 public:
  // Takes over the caller's reference without adding one; the destructor releases it.
  explicit KeyringStore(SecretService* service) : service_(service) {}
  ~KeyringStore() override { g_object_unref(service_); }

  Status setSecret(std::string_view service,
                   std::string_view account,
                   const Data& secret,
                   std::string_view label) override {
    if (auto ok = validateEntry(service, account, secret, label); !ok)
      return ok;
    // A string_view need not end in a null byte, so the names are copied to strings that can give
    // libsecret a C string.
    std::string s(service), a(account);
    // An empty label gets a readable default: service "mail" and account "bob" give "mail (bob)".
    std::string l = label.empty() ? s + " (" + a + ")" : std::string(label);
    Attributes attributes(s, &a);
    // The length is passed explicitly, so a secret that contains zero bytes is kept whole.
    SecretValue* value =
        secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                         static_cast<gssize>(secret.size()), "application/octet-stream");
    std::lock_guard lock(mutex_);
    GError* error = nullptr;
    // An item in the default collection with the same attributes is updated, not added a second
    // time.
    gboolean stored =
        secret_service_store_sync(service_, keyringSchema(), attributes.get(),
                                  SECRET_COLLECTION_DEFAULT, l.c_str(), value, nullptr, &error);
    // Released before the result is looked at, so that success and failure both free it.
    secret_value_unref(value);
    if (!stored)
      return keyringError(error, "could not store the secret");
    return {};
  }

  Result<std::optional<Data>> secret(std::string_view service, std::string_view account) override {
    if (auto ok = validateNames(service, account); !ok)
      return ok.error();
    std::string s(service), a(account);
    Attributes attributes(s, &a);
    std::lock_guard lock(mutex_);
    GError* error = nullptr;
    SecretValue* value =
        secret_service_lookup_sync(service_, keyringSchema(), attributes.get(), nullptr, &error);
    // A null value alone is ambiguous: with an error the lookup failed, without one nothing
    // matched, and the result is then an empty optional rather than a failure.
    if (error)
      return keyringError(error, "could not be read");
    if (!value)
      return std::optional<Data>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // The bytes belong to value, so they are copied out before its reference is dropped.
    Data out(reinterpret_cast<const std::uint8_t*>(bytes),
             reinterpret_cast<const std::uint8_t*>(bytes) + length);
    secret_value_unref(value);
    return std::optional<Data>(std::move(out));
  }

  Status removeSecret(std::string_view service, std::string_view account) override {
    if (auto ok = validateNames(service, account); !ok)
      return ok;
    std::string s(service), a(account);
    Attributes attributes(s, &a);
    std::lock_guard lock(mutex_);
    GError* error = nullptr;
    // False without an error when nothing matched, which is fine.
    secret_service_clear_sync(service_, keyringSchema(), attributes.get(), nullptr, &error);
    // Only the error decides, so removing an entry that does not exist succeeds.
    if (error)
      return keyringError(error, "could not remove the secret");
    return {};
  }

  Result<std::vector<std::string>> accounts(std::string_view service) override {
    if (auto ok = validateName(service, "service"); !ok)
      return ok.error();
    std::string s(service);
    Attributes attributes(s, nullptr);
    std::lock_guard lock(mutex_);
    GError* error = nullptr;
    // Without SECRET_SEARCH_ALL the search would return just the first match. No flag asks for the
    // secrets to be loaded, as only the attributes are needed.
    GList* items = secret_service_search_sync(service_, keyringSchema(), attributes.get(),
                                              SECRET_SEARCH_ALL, nullptr, &error);
    if (error)
      return keyringError(error, "could not be searched");
    std::vector<std::string> out;
    for (GList* it = items; it; it = it->next) {
      GHashTable* found = secret_item_get_attributes(static_cast<SecretItem*>(it->data));
      // Items of other tools may match the service yet have no account, or one that validateName
      // rejects; these are skipped. The name points into the table, so it is copied before the
      // table is released.
      if (auto* name = static_cast<const char*>(g_hash_table_lookup(found, "account"));
          name && validateName(name, "account"))
        out.emplace_back(name);
      g_hash_table_unref(found);
    }
    g_list_free_full(items, g_object_unref);
    // The schema name is not matched, so several items can share an account. std::unique drops
    // only neighbours, hence the sort first: b, a, b becomes a, b, b and then a, b.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  std::string backendName() const override { return "keyring"; }

 private:
  SecretService* service_;
  // Lets one call at a time use service_; arguments are checked and built before it is taken.
  std::mutex mutex_;
};

}  // namespace

// Tells that the build can use a keyring, not that one is there; openKeyringSecretStore finds that
// out.
bool keyringSupported() {
  return true;
}

// Goes from the cheapest check to the dearest: bus address, name owner, session, default
// collection, lock state. Each failure returns kErrorUnavailable and releases what was taken so
// far. The calls block.
Result<std::shared_ptr<SecretStore>> openKeyringSecretStore() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // An empty address counts as none. Stopping here also keeps GLib from looking for or launching a
  // bus by itself.
  if (!address || !*address)
    return unavailable("there is no session bus");
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus)
    return unavailable("the session bus does not answer", error);
  // The app outlives its desktop session's bus.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  // Only a keyring that already runs: asking for one would start a locked one.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, kNameOwnerTimeoutMs, nullptr, &error);
  // Dropped before the reply is checked, so both outcomes release the connection.
  g_object_unref(bus);
  if (!reply)
    return unavailable("the session bus does not answer", error);
  gboolean running = FALSE;
  g_variant_get(reply, "(b)", &running);
  g_variant_unref(reply);
  if (!running)
    return unavailable("no keyring runs on the session bus");

  // Opening the session and loading the collections now makes a keyring that does not answer fail
  // here, not at the first secret.
  SecretService* service =
      secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                               static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION |
                                                               SECRET_SERVICE_LOAD_COLLECTIONS),
                               nullptr, &error);
  if (!service)
    return unavailable("the keyring does not answer", error);
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  // The collection can be null without an error when the alias points to nothing; unavailable then
  // leaves out the detail.
  if (!collection) {
    g_object_unref(service);
    return unavailable("the keyring has no default collection", error);
  }
  // Read once, at opening; the store's methods do not check it again.
  bool locked = secret_collection_get_locked(collection);
  g_object_unref(collection);
  if (locked) {
    g_object_unref(service);
    return unavailable("the keyring is locked");
  }
  // The service reference passes to the store here, so from now on only its destructor releases
  // it.
  return std::shared_ptr<SecretStore>(std::make_shared<KeyringStore>(service));
}

}  // namespace platform::secrets
