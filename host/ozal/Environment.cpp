#include "ozal/Environment.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "ClassTable.hpp"
#include "fl/messages.hpp"
#include "ozal/Class.hpp"
#include "ozal/ObjectManager.hpp"
#include "ozal/Package.hpp"
#include "zy/Errors.hpp"
#include "zy/ObjectElement.hpp"

namespace ozal {

namespace detail {
Client& defaultClient() { return Environment::get(); }
}  // namespace detail

namespace {

namespace qc = Quillon::class_;
using factory::OzalMethod;

COSClass& classOrRaise(std::string_view name) {
    COSClass* cls = COSClass::getClass(ClassName::intern(name));
    if (cls == nullptr) zyErrMsgId<qc::UndefinedClass>(std::string(name));
    return *cls;
}

void checkInputCount(const OzalMethod& method, std::size_t count) {
    const std::size_t most = method.signature().inputs().size();
    const std::size_t least = most - static_cast<std::size_t>(method.signature().optionalCount());
    if (count > most) zyErrMsgId<qc::TooManyInputs>(method.name());
    if (count < least) zyErrMsgId<qc::NotEnoughInputs>(method.name());
}

std::vector<zy::ArrayPtr> run(Client& client, OzalMethod& method, std::size_t count, const zyArray_tag* const* args,
                              int nargout, zy::ArrayPtr first = {}) {
    checkInputCount(method, count);
    std::vector<zy::ArrayPtr> outs(static_cast<std::size_t>(std::max(nargout, 1)));
    const bool constructing = first != nullptr;
    outs[0] = std::move(first);
    int nOut = std::max(nargout, 0);
    method.invoke(client, nOut, outs.data(), static_cast<int>(count), args);
    // A constructor's slot 0 is its result whatever count it reports.
    const std::size_t produced = static_cast<std::size_t>(std::max(nOut, constructing ? 1 : 0));
    outs.resize(std::min(produced, outs.size()));
    return outs;
}

// The class of an object array of a known class; null otherwise. Callers
// name the array's class (zy::className) only when they refuse it.
const COSClass* classOf(const zyArray_tag& object) {
    if (const COSClass* tagged = detail::taggedClass(object)) return tagged;
    return omIsOZAL(&object) ? COSClass::getClass(ClassName::intern(zy::className(object))) : nullptr;
}

// Element 0 of the object array, which holds it for the call.
const Object& firstElementOrRaise(const zyArray_tag& object) {
    const zy::ObjectPayload* payload = zy::objectPayload(&object);
    const Object* element =
        payload == nullptr || payload->elements.empty() ? nullptr : detail::asObject(payload->elements.front().get());
    if (element == nullptr) factory::impl::raiseInvalidHandle();
    return *element;
}

}  // namespace

Environment& Environment::get() {
    static auto* environment = new Environment();
    return *environment;
}

zy::ArrayPtr Environment::construct(std::string_view cls, Args args) {
    return constructFrom(cls, args.size(), args.begin());
}

zy::ArrayPtr Environment::constructFrom(std::string_view cls, std::size_t count, const zyArray_tag* const* args) {
    COSClass& c = classOrRaise(cls);
    OzalMethod* ctor = c.info().isAbstract() ? nullptr : c.constructor();
    if (ctor == nullptr) zyErrMsgId<qc::NoConstructor>(std::string(cls));
    ObjectRef instance = c.createInstance();
    if (!instance) instance = std::make_shared<const Object>(c.name(), std::any(), &c.info());
    zy::ObjectPayload payload;
    payload.className = c.name().text();
    payload.classTag = detail::classTagOf(&c);
    payload.elements.push_back(std::move(instance));
    return std::move(run(*this, *ctor, count, args, 1, zy::makeObjectArray({1, 1}, std::move(payload))).at(0));
}

std::vector<zy::ArrayPtr> Environment::call(std::string_view method, Args args, int nargout) {
    const zyArray_tag* first = args.size() == 0 ? nullptr : *args.begin();
    if (first == nullptr) zyErrMsgId<qc::UndefinedMethod>(std::string(method), std::string());
    const COSClass* cls = classOf(*first);
    OzalMethod* m = cls == nullptr ? nullptr : cls->findMethod(method);
    if (m == nullptr) zyErrMsgId<qc::UndefinedMethod>(std::string(method), std::string(zy::className(*first)));
    return run(*this, *m, args.size(), args.begin(), nargout);
}

std::vector<zy::ArrayPtr> Environment::callStatic(std::string_view cls, std::string_view method, Args args,
                                                  int nargout) {
    COSClass& c = classOrRaise(cls);
    OzalMethod* m = c.findMethod(method);
    if (m == nullptr || !m->attributes().isStatic())
        zyErrMsgId<qc::UndefinedMethod>(std::string(method), std::string(cls));
    return run(*this, *m, args.size(), args.begin(), nargout);
}

zy::ArrayPtr Environment::get(const zyArray_tag& object, std::string_view property) {
    const COSClass* cls = classOf(object);
    const auto* p = cls == nullptr ? nullptr : cls->findProperty(property);
    if (p == nullptr) zyErrMsgId<qc::UndefinedProperty>(std::string(property), std::string(zy::className(object)));
    return p->get(firstElementOrRaise(object));
}

void Environment::set(const zyArray_tag& object, std::string_view property, const zyArray_tag& value) {
    const COSClass* cls = classOf(object);
    const auto* p = cls == nullptr ? nullptr : cls->findProperty(property);
    if (p == nullptr) zyErrMsgId<qc::UndefinedProperty>(std::string(property), std::string(zy::className(object)));
    if (!p->hasSetter()) zyErrMsgId<qc::SetProhibited>(std::string(property), std::string(zy::className(object)));
    p->set(firstElementOrRaise(object), value);
}

zy::ArrayPtr Environment::literal(std::string_view enumClass, std::string_view name) {
    const COSEnumInfo* l = classOrRaise(enumClass).findLiteral(name);
    if (l == nullptr) zyErrMsgId<qc::UndefinedProperty>(std::string(name), std::string(enumClass));
    return zy::adopt(zyDuplicateArray(&l->value()));
}

ClassView Environment::describe(std::string_view cls) {
    const COSClass& c = classOrRaise(cls);
    const COSClassInfo& info = c.info();
    ClassView view{c.name().text(),
                   {},
                   info.isHidden(),
                   info.isAbstract(),
                   info.isEnumeration(),
                   info.isConstructedOnLoad(),
                   info.isHandle(),
                   {},
                   {},
                   {}};
    for (const Superclass& s : c.superclasses())
        view.superclasses.push_back({s.name.text(), s.first, s.second, s.third});
    for (const auto& p : c.properties())
        view.properties.push_back({p->name(), p->typeWord(), p->attributes(), p->hasSetter()});
    for (const auto& m : c.methods()) {
        const COSMethodSignature& s = m->signature();
        view.methods.push_back({m->name(), m->attributes().word(), s.argumentNames(), s.result(), s.inputs(),
                                s.optionalCount(), m->attributes().isStatic(), m->attributes().isVisible()});
    }
    for (const auto& l : c.literals()) {
        const zyArray_tag& value = l->value();
        const zyArray_tag* number = omGetUnderlyingArray(&value);
        view.literals.push_back({l->name(), zy::scalarInt32(number == nullptr ? value : *number)});
    }
    return view;
}

std::vector<std::string> Environment::classesOf(std::string_view package) {
    COSPackage* p = COSPackage::getPackage(ClassName::intern(package));
    return p == nullptr ? std::vector<std::string>{} : p->classNames();
}

}  // namespace ozal
