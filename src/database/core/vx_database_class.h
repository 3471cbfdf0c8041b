#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the stack needs to know of a stored class: the entity it stores, the model it lives in,
// and how wrapper property names map to stored attribute names.
struct VXDatabaseClass {
  std::string className;  // "VXDatabaseSession"
  std::string
      entityName;  // the stored entity ("VXCoreDataSession"; a managed-object class's own name)
  std::string modelName;  // model and registry key ("VXCoreDataSession")
  bool isManagedObject = false;
  // Wrapper property name -> stored attribute name, in declaration order.
  std::vector<std::pair<std::string, std::string>> propertyMapping;

  const std::string& managedObjectModelBaseFileName() const { return modelName; }
  const std::string& coreDataClassForPersistentObject() const { return entityName; }
  // The attribute of a mapped property; nullptr when the mapping lacks it.
  const std::string* mappedAttribute(std::string_view property) const;
};

// Every database class of the app, by class name; nullptr for an unknown name.
const VXDatabaseClass* VXDatabaseClassNamed(std::string_view className);

// The 17 classes the app sets up at start-up, in the order that fixes the store file names.
std::vector<const VXDatabaseClass*> VXDatabaseClassesUsed();

// Makes the objects of every stored class instances of its own C++ class, for the finders, the
// fetches and the deletion of listed children. Defined with the classes; the set-up calls it.
void VXRegisterDatabaseObjectClasses();
