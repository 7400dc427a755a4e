/*
 * Publishes the framework's own types as bound classes in two packages and converts models,
 * meta-classes and collections to and from arrays. Each toArray registers the packages first,
 * announces the native to the binding registry and wraps the resulting object in a 1x1 array. The
 * extract functions read element 0 and answer an unsuitable object with an empty handle or null
 * instead of raising. Classes are added only when their package is initialised.
 */
#include "qe0ji/FrameworkClasses.hpp"

#include <memory>
#include <mutex>
#include <string>

#include "fl/messages.hpp"
#include "ozal/Binding.hpp"
#include "ozal/ClassInfo.hpp"
#include "ozal/ObjectManager.hpp"
#include "qe0/Collections.hpp"
#include "qe0/meta/Meta.hpp"
#include "qe0ji/Packages.hpp"

namespace qe::zero::ji {

namespace {

using ozal::ClassName;

// Class info for a native handle of type T. Abstractness is given per instance because
// ModelElement is the native of two classes: the abstract kModelElementClass and the concrete
// kMetaClassClass.
template <class T>
class FrameworkClass : public ozal::factory::HandleClassInfo<T, false> {
public:
    FrameworkClass(std::string shortName, std::string fullName, bool isAbstract)
        : ozal::factory::HandleClassInfo<T, false>(std::move(shortName), std::move(fullName)),
          m_isAbstract(isAbstract) {}
    bool isAbstract() const override { return m_isAbstract; }

private:
    bool m_isAbstract;
};

// "qe.zero" and "qe.zero.meta": the classes are added on first lookup.
class FrameworkPackage : public EmptyParentPackage {
public:
    using EmptyParentPackage::EmptyParentPackage;
    void initializePackage(ozal::COSPackage* package) override {
        // The name is only the last part of the full name: "qe.zero.meta" gives "meta", while
        // "qe.zero" gives "zero" and goes on to the classes below.
        if (name() == "meta") {
            package->addClass(std::make_unique<FrameworkClass<ModelElement>>("Class", kMetaClassClass, false), 2);
            return;
        }
        package->addClass(std::make_unique<FrameworkClass<ModelElement>>("ModelElement", kModelElementClass, true), 2);
        package->addClass(std::make_unique<FrameworkClass<Model>>("Model", kModelClass, false), 2);
        // The collection classes differ in name only; all have CollectionHandle as their native
        // type.
        for (const char* name : {kSetClass, kSequenceClass, kMapClass, kMultimapClass, kPrimitiveSetClass,
                                 kPrimitiveSequenceClass, kPrimitiveAssociativeClass}) {
            // The short name is what follows the last dot. Without a dot, rfind gives npos, npos +
            // 1 wraps to 0 and the full name is used.
            const std::string full(name);
            package->addClass(
                std::make_unique<FrameworkClass<CollectionHandle>>(full.substr(full.rfind('.') + 1), full, false), 2);
        }
    }
};

ClassName interned(const char* name) { return ClassName::intern(name); }

zy::ArrayPtr single(ClassName cls, const ozal::ObjectRef& object) {
    zy::ArrayPtr array = zy::adopt(omCreateOZALMatrix(1, 1, cls));
    omSetArrayElement(array.get(), 0, object);
    return array;
}

// The native of element 0 when the array's object is of exactly `cls`.
template <class T>
const T* nativeOf(const zyArray_tag& array, ClassName cls) {
    const ozal::ObjectRef object = omGetArrayElement(&array, 0);
    // The native type alone would not do: a meta-class is bound as a ModelElement, just as
    // ordinary elements are. The pointer returned below outlives the local `object`, so use it
    // only while the array holds that object.
    if (!object || !(object->getClassName() == cls)) return nullptr;
    return object->nativeAs<T>();
}

}  // namespace

void registerFrameworkClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The parent goes first. In the other order, registerPackage would find no "qe.zero" and
        // create a plain EmptyParentPackage in its place, without the framework classes.
        registerPackage(std::make_unique<FrameworkPackage>("qe.zero"));
        registerPackage(std::make_unique<FrameworkPackage>("qe.zero.meta"));
    });
}

// An empty meta-class gives an empty class name.
ClassName classNameOf(const meta::Class& metaClass) {
    return metaClass ? ClassName::intern(metaClass->getQualifiedName()) : ClassName();
}

zy::ArrayPtr toArray(const Model& model) {
    registerFrameworkClasses();
    static const ClassName cls = interned(kModelClass);
    if (model.impl() == nullptr) return zy::adopt(omCreateOZALEmpty(cls));
    bool isNew = false;
    return single(cls, ozal::BindingRegistry::getInstance().announce(model.impl(), cls, model, isNew));
}

// A different class, or no object at element 0, gives an empty model; the caller has to test for
// it.
Model extractModel(const zyArray_tag& array) {
    static const ClassName cls = interned(kModelClass);
    const Model* model = nativeOf<Model>(array, cls);
    return model == nullptr ? Model() : *model;
}

zy::ArrayPtr toArray(const meta::Class& metaClass) {
    registerFrameworkClasses();
    static const ClassName cls = interned(kMetaClassClass);
    if (metaClass.impl() == nullptr) return zy::adopt(omCreateOZALEmpty(cls));
    // Bound by its element's implementation, as an announced element would be.
    const ModelElement element = metaClass.toElement();
    bool isNew = false;
    return single(cls, ozal::BindingRegistry::getInstance().announce(element.impl(), cls, element, isNew));
}

// Undoes the toElement step of toArray; no meta-class in the array gives an empty one.
meta::Class extractMetaClass(const zyArray_tag& array) {
    static const ClassName cls = interned(kMetaClassClass);
    const ModelElement* element = nativeOf<ModelElement>(array, cls);
    return element == nullptr ? meta::Class() : meta::Class::fromElement(*element);
}

// The order of the tests decides: a collection that reports both the multimap and the map
// interface is named a multimap, and one that reports none of the three is a set. Primitive maps
// and multimaps share one class.
const char* collectionClassOf(const AbstractOwnedCollection& collection) noexcept {
    const bool ofElements = dynamic_cast<const AbstractElementCollection*>(&collection) != nullptr;
    if (collection.isSequenceInterface()) return ofElements ? kSequenceClass : kPrimitiveSequenceClass;
    if (collection.isMultimapInterface()) return ofElements ? kMultimapClass : kPrimitiveAssociativeClass;
    if (collection.isMapInterface()) return ofElements ? kMapClass : kPrimitiveAssociativeClass;
    return ofElements ? kSetClass : kPrimitiveSetClass;
}

zy::ArrayPtr toArray(const AbstractOwnedCollection& collection) {
    registerFrameworkClasses();
    const ClassName cls = ClassName::intern(collectionClassOf(collection));
    bool isNew = false;
    // The collection's own address is the binding key, where models and elements use their
    // implementation's. The handle stores that raw pointer together with the owner.
    return single(cls, ozal::BindingRegistry::getInstance().announce(
                           &collection, cls, CollectionHandle{collection.getOwner(), &collection}, isNew));
}

// The class name is not compared, since a collection may be bound under any of seven names; the
// native type decides.
const AbstractOwnedCollection* extractCollection(const zyArray_tag& array) {
    const ozal::ObjectRef object = omGetArrayElement(&array, 0);
    const CollectionHandle* handle = object ? object->nativeAs<CollectionHandle>() : nullptr;
    return handle == nullptr ? nullptr : handle->collection;
}

}  // namespace qe::zero::ji
