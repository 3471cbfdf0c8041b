/*
 * Declares a controller that holds fetched objects by section, and the delegate interface through
 * which it reports changes. An owner creates it in a shared_ptr, sets a delegate if it wants
 * reports, and calls performFetch, which fills the sections without calling the delegate. Later
 * context changes replace the sections and reach the delegate as one bracketed batch: will change,
 * sections, objects, did change.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/coredata/fetch_request.h"
#include "platform/coredata/managed_object.h"
#include "platform/coredata/managed_object_context.h"
#include "platform/foundation/notification_center.h"

namespace platform::coredata {

// Both parts count from zero. Equality helps decide whether an updated object is reported as
// moved.
struct IndexPath {
  size_t section = 0;
  size_t row = 0;
  bool operator==(const IndexPath&) const = default;
};

struct FetchedResultsSectionInfo {
  std::string name;
  std::vector<ManagedObjectPtr> objects;
  size_t numberOfObjects() const { return objects.size(); }
};

enum class FetchedResultsChangeType { Insert = 1, Delete = 2, Move = 3, Update = 4 };

class FetchedResultsController;

// Optional callbacks; the defaults do nothing.
class FetchedResultsControllerDelegate {
 public:
  virtual ~FetchedResultsControllerDelegate() = default;
  // Called when the controller already holds the new content, so the old positions are known only
  // from the paths passed in the following calls.
  virtual void controllerWillChangeContent(FetchedResultsController&) {}
  virtual void controllerDidChangeSection(FetchedResultsController&,
                                          const FetchedResultsSectionInfo&,
                                          size_t sectionIndex,
                                          FetchedResultsChangeType) {}
  // indexPath refers to the content before the change and newIndexPath to the content after it.
  // Insert has no indexPath, Delete has no newIndexPath, and Move and Update carry both.
  virtual void controllerDidChangeObject(FetchedResultsController&,
                                         const ManagedObjectPtr&,
                                         std::optional<IndexPath> indexPath,
                                         FetchedResultsChangeType,
                                         std::optional<IndexPath> newIndexPath) {}
  virtual void controllerDidChangeContent(FetchedResultsController&) {}
};

// Sorted (and optionally sectioned) results of a fetch, kept current with the context's
// changes, which are reported to the delegate. Sort by the section key first when sectioning.
class FetchedResultsController : public Object {
 public:
  FetchedResultsController(FetchRequest request,
                           ManagedObjectContextPtr context,
                           std::string sectionNameKeyPath = {},
                           std::string cacheName = {});
  ~FetchedResultsController() override;

  Status performFetch();

  const FetchRequest& fetchRequest() const { return request_; }
  const ManagedObjectContextPtr& managedObjectContext() const { return context_; }
  const std::string& sectionNameKeyPath() const { return sectionKey_; }
  void setDelegate(std::weak_ptr<FetchedResultsControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  std::vector<ManagedObjectPtr> fetchedObjects() const;
  // The list behind this reference is replaced on a context change, so don't keep references or
  // iterators into it across one.
  const std::vector<FetchedResultsSectionInfo>& sections() const { return sections_; }
  ManagedObjectPtr objectAtIndexPath(const IndexPath& indexPath) const;
  std::optional<IndexPath> indexPathForObject(const ManagedObjectPtr& object) const;

 private:
  Status load(std::vector<FetchedResultsSectionInfo>& out);
  void contextChanged(const Notification& n);

  FetchRequest request_;
  // Shared ownership: the controller keeps its context alive.
  ManagedObjectContextPtr context_;
  std::string sectionKey_;
  // Weak, so the delegate's owner must keep it alive; once it is gone, changes still update the
  // sections but are not reported.
  std::weak_ptr<FetchedResultsControllerDelegate> delegate_;
  std::vector<FetchedResultsSectionInfo> sections_;
  ObserverToken token_;
};

}  // namespace platform::coredata
