// Registration of the repository's meta-classes.

#include "Schema.hpp"

#include <mutex>

#include "qe0/Model.hpp"
#include "qe0/meta/MetaRegistry.hpp"

namespace kes::detail {

namespace {

using qe::zero::meta::Class;

Schema build() {
    Schema s;
    qe::zero::meta::MetaRegistry& registry = qe::zero::meta::MetaRegistry::getInstance();
    // The lock comes first and is released last. The transaction is declared after the thawer, so
    // it ends while the registry's model is still thawed.
    std::lock_guard lock(registry.getMutex());
    qe::zero::Model::Thawer thawer = registry.getFreezer().thaw();
    qe::zero::Transaction t = registry.getModel()->beginTransaction(true);
    qe::zero::meta::AbstractMetaPackage builder(registry);
    s.package = builder.createPackage(u"kes", u"http://kes/repository/1");
    auto makeClass = [&](const char16_t* name, const char* qualifiedName, bool isAbstract, const Class& superclass) {
        Class c = builder.createClass(name, qualifiedName, isAbstract, "");
        c->setOwningPackage(s.package);
        c->setSuperclass(superclass);
        return c;
    };
    const Class& root = registry.getModelElementClass();
    s.repository = makeClass(u"Repository", "kes.Repository", true, root);
    // Takes `s.repository` as superclass, so that class has to be created before this one.
    s.localRepository = makeClass(u"LocalRepository", "kes.LocalRepository", false, s.repository);
    s.branch = makeClass(u"Branch", "kes.Branch", false, root);
    s.commit = makeClass(u"Commit", "kes.Commit", false, root);
    s.workspace = makeClass(u"Workspace", "kes.Workspace", false, root);
    t.commit();
    // The package is registered only after the commit, when all its classes are in place.
    registry.registerRootPackage(s.package);
    return s;
}

}  // namespace

const Schema& schema() {
    // Built once, on the first call, even when several threads call together. If `build` throws,
    // the next call tries again.
    static const Schema s = build();
    return s;
}

}  // namespace kes::detail
