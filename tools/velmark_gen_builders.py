"""The builders (X::Impl::BuilderImpl, BuilderBase, X::Builder) and the change
records (X::Impl::Storage) of each element class: their declarations in X.hpp
and their definitions in X.gen.cpp."""

from velmark_gen_common import literal_guard
from velmark_gen_reflection import value_of


def storage_decl(c):
    x = c.name
    out = [f"// Values of {x}'s own stored properties from before the current transaction;",
           "// a collection is kept only when it was recorded non-empty.",
           f"class VELMARK_API {x}::Impl::Storage : public {c.base_storage} {{", "public:",
           f"    using {c.base_storage}::Storage;", "    ~Storage() override;"]
    fields = [p for p in c.fields]
    if fields or c.owner_prop:
        out += ["    void revertUnchanged(const qe::zero::ModelElement::Impl& element) override;",
                "    qe::zero::Value getOldValue(const qe::zero::meta::Property& property,",
                "                                qe::zero::ModelElement::Impl::ReflectionPrivateTag tag) const override;"]
    if fields:
        out += ["", "private:", f"    friend class {c.q}::Impl;"]
        for p in fields:
            if p.kind == "attr":
                out.append(f"    {p.native} m_{p.name} = {p.default_literal()};")
            elif p.kind in ("ref", "cont"):
                out.append(f"    {p.native} m_{p.name};")
            elif p.kind == "attrmap":
                out.append(f"    mutable std::unique_ptr<qe::zero::AbstractPrimitiveCollection> m_{p.name};")
            else:
                out.append(f"    mutable std::unique_ptr<qe::zero::AbstractElementCollection> m_{p.name};")
    out.append("};")
    return out


def builder_impl_decl(s, c):
    x = c.name
    out = [f"// {x}'s level of a builder: the values and nested builders given for its own properties.",
           f"class VELMARK_API {x}::Impl::BuilderImpl {{", "public:"]
    if c.sup:
        out.append(f"    explicit BuilderImpl({c.base_impl}::BuilderImpl& base) noexcept : m_base(base) {{}}")
    else:
        out.append("    explicit BuilderImpl(qe::zero::ModelElement::Builder& builder) noexcept : m_builder(builder) {}")
    out += ["    BuilderImpl(const BuilderImpl&) = delete;", "    BuilderImpl& operator=(const BuilderImpl&) = delete;",
            "    ~BuilderImpl();", ""]
    if c.sup:
        out.append(f"    {c.base_impl}::BuilderImpl& base() const noexcept {{ return m_base; }}")
        out.append("    qe::zero::ModelElement::Builder& frameworkBuilder() const noexcept { return m_base.frameworkBuilder(); }")
    else:
        out.append("    qe::zero::ModelElement::Builder& frameworkBuilder() const noexcept { return m_builder; }")
    out += ["    // This level's answer: the stored index of an own property taken, else -1.",
            "    int doSetOrAdd(const qe::zero::meta::Property& property, const qe::zero::Value& value);",
            "    int doSetOrAdd(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child);",
            "    // This level, then the levels below it.",
            "    int setOrAddChain(const qe::zero::meta::Property& property, const qe::zero::Value& value);",
            "    int setOrAddChain(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child);",
            "    // This level and the levels below it back to their defaults (texts keep their room).",
            "    void resetChain();"]
    ops = builder_op_decls(c)
    if ops:
        out += ["", "    // Each doSet and doAdd marks the property's stored index in the builder."] + ops
    out += ["", "private:", f"    friend class {c.q}::Impl;"]
    out.append(f"    {c.base_impl}::BuilderImpl& m_base;" if c.sup else "    qe::zero::ModelElement::Builder& m_builder;")
    for p in c.builder_fields:
        out.append(f"    {builder_field(p)}")
    out.append("};")
    return out


def builder_op_decls(c):
    out = []
    for p in c.builder_fields:
        k, n, P = p.kind, p.native, p.cap
        if k == "attr":
            out += [f"    void doSet{P}({p.param} value);", f"    {n} get{P}() const {{ return m_{p.name}; }}"]
        elif k == "attrmap":
            out += [f"    void doAdd{P}(const {n}& value);", f"    void doAdd{P}(const std::vector<{n}>& values);",
                    f"    void doClear{P}() {{ m_{p.name}.clear(); }}",
                    f"    const std::vector<{n}>& get{P}() const {{ return m_{p.name}; }}"]
        elif k == "ref":
            out += [f"    void doSet{P}(const {n}& value);", f"    {n} get{P}() const {{ return m_{p.name}; }}"]
        elif k == "cont":
            out += [f"    void doSet{P}(std::unique_ptr<qe::zero::ModelElement::Builder> child);",
                    "    // The child created from the nested builder within this builder's creation; empty without one.",
                    f"    {n} get{P}() const;"]
        elif k == "refs":
            out += [f"    void doAdd{P}(const {n}& value);", f"    void doClear{P}() {{ m_{p.name}.clear(); }}",
                    f"    const std::vector<{n}>& get{P}() const {{ return m_{p.name}; }}"]
        elif k in ("conts", "map"):
            out += [f"    void doAdd{P}(std::unique_ptr<qe::zero::ModelElement::Builder> child);",
                    f"    void doClear{P}() {{ m_{p.name}.clear(); }}"]
    return out


def builder_field(p):
    k, n = p.kind, p.native
    if k == "attr":
        return f"{n} m_{p.name} = {p.default_literal()};"
    if k == "attrmap":
        return f"std::vector<{n}> m_{p.name};"
    if k == "ref":
        return f"{n} m_{p.name};"
    if k == "cont":
        return f"std::unique_ptr<qe::zero::ModelElement::Builder> m_{p.name};"
    if k == "refs":
        return f"std::vector<{n}> m_{p.name};"
    return f"std::vector<std::unique_ptr<qe::zero::ModelElement::Builder>> m_{p.name};"


def builder_base_decl(c):
    x = c.name
    bi = f"{c.q}::Impl::BuilderImpl"
    names = []
    for p in c.builder_fields:
        k, P = p.kind, p.cap
        if k in ("attr", "ref", "cont"):
            names += [f"doSet{P}", f"get{P}"]
        elif k in ("attrmap", "refs"):
            names += [f"doAdd{P}", f"doClear{P}", f"get{P}"]
        else:
            names += [f"doAdd{P}", f"doClear{P}"]
    if c.sup:
        base = f"{c.base_impl}::BuilderBase<B>"
        init = f"{base}(std::forward<A>(args)...), {bi}(this->level{c.sup.name}())"
        ctor = ["    template <class... A>", f"    explicit BuilderBase(A&&... args) : {init} {{}}"]
    else:
        base = "qe::zero::ModelElement::Builder"
        self_ = f"static_cast<{base}&>(*this)"
        ctor = [f"    explicit BuilderBase(std::size_t markCount) : {base}(markCount), {bi}({self_}) {{}}",
                f"    BuilderBase(const qe::zero::Model& model, std::size_t markCount)",
                f"        : {base}(model, markCount), {bi}({self_}) {{}}"]
    out = [f"// The {x} level of the concrete builder B.", "template <class B>",
           f"class {x}::Impl::BuilderBase : public {base}, private {bi} {{"]
    if names:
        out.append("public:")
        out += [f"    using {bi}::{n};" for n in names]
    out += ["", "protected:"] + ctor
    out.append(f"    {bi}& level{x}() noexcept {{ return *this; }}")
    out.append("};")
    return out


def builder_decl(c):
    x = c.name
    return [f"// Builder of \"velmark.data.{x}\": {c.n + 1} marks, one per stored index.",
            f"class VELMARK_API {x}::Builder : public {x}::Impl::BuilderBase<{x}::Builder> {{", "public:",
            "    Builder();", "    explicit Builder(const qe::zero::Model& model);", "    ~Builder() override;",
            "    qe::zero::meta::Class getMetaClass() const override;",
            "    int setOrAdd(const qe::zero::meta::Property& property, const qe::zero::Value& value) override;",
            "    int setOrAdd(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child) override;",
            "    bool reset() override;",
            "", "protected:",
            "    qe::zero::ModelElement doCreate(bool flag, const boost::uuids::uuid& uuid) override;", "};"]


def gen_storage(s, c):
    x = c.name
    if not c.stored:
        return []
    out = [f"void {x}::Impl::copyValue(qe::zero::ModelElement::Impl::Storage& storage, std::uint32_t index) const {{",
           "    Storage& record = static_cast<Storage&>(storage);", "    switch (index) {"]
    for p in c.stored:
        f = f"m_{p.name}"
        if p.kind in ("attr", "ref", "cont"):
            line = f"record.{f} = {f};"
        elif p.kind == "attrmap":
            line = f"if (!{f}.empty()) record.{f} = {f}.createDetachedCopy();"
        elif p.many_element:
            line = f"record.{f} = detail::recordCollection({f});"
        else:
            line = "record.setOldContainer(container(), containmentFeature());"
        out.append(f"    case {p.index}: {line} return;")
    out += ["    default: break;", "    }", f"    {c.base_impl}::copyValue(storage, index);", "}", ""]

    out += [f"void {x}::Impl::copyStateFromStorage(const qe::zero::ModelElement::Impl::Storage& storage) {{",
            "    const Storage& record = static_cast<const Storage&>(storage);"]
    for p in c.fields:
        f = f"m_{p.name}"
        if p.kind in ("attr", "ref", "cont"):
            act = f"{f} = record.{f};"
        elif p.kind == "attrmap":
            act = f"{f}.copyValuesFrom(record.{f}.get());"
        else:
            act = f"_basicCopyValues({f}, record.{f}.get());"
        out.append(f"    if (record.hasMark({p.index})) {act}")
    out += [f"    {c.base_impl}::copyStateFromStorage(storage);", "}", ""]

    out += [f"void {x}::Impl::Storage::revertUnchanged(const qe::zero::ModelElement::Impl& element) {{",
            "    const Impl& current = static_cast<const Impl&>(element);"]
    for p in c.stored:
        f = f"m_{p.name}"
        if p.kind in ("attr", "ref", "cont"):
            cond = f"{f} == current.{f}"
        elif p.kind == "attrmap":
            cond = f"!{f} && current.{f}.empty()"
        elif p.kind == "map":
            cond = f"detail::unchangedMap({f}.get(), current.{f})"
        elif p.many_element:
            cond = f"detail::unchangedCollection({f}.get(), current.{f})"
        else:
            cond = ("hasOldContainer() && getOldContainer() == current.container() &&\n"
                    "                             getOldContainmentProperty() == current.containmentFeature()")
        out.append(f"    if (hasMark({p.index}) && {cond}) clearMark({p.index});")
    out += [f"    {c.base_storage}::revertUnchanged(element);", "}", ""]

    out += [f"qe::zero::Value {x}::Impl::Storage::getOldValue(const qe::zero::meta::Property& property,",
            "                                            qe::zero::ModelElement::Impl::ReflectionPrivateTag tag) const {",
            "    const MetaPackageVelmark_data& s = detail::schema();"]
    for p in c.stored:
        f = f"m_{p.name}"
        head = f"    if (property == s.{p.member} && hasMark({p.index}))"
        if p.kind in ("attr", "ref", "cont"):
            out.append(f"{head} return {value_of(p, f)};")
        elif p.kind == "attrmap":
            out += [f"{head} {{", f"        if (!{f}) {f} = std::make_unique<{p.collection}>(nullptr, property,",
                    f"            []({p.native} const& value) {{ return value.get{p.key.cap}(); }});",
                    f"        return qe::zero::Value::createCollectionValue(*{f});", "    }"]
        elif p.many_element:
            if p.kind == "map":
                make = (f"std::make_unique<{p.collection}>(nullptr, property,\n"
                        f"            []({p.native}::Impl const& element) {{ return element.get{p.key.cap}(); }})")
            else:
                opp = f", s.{p.opposite.member}" if p.opposite else ""
                make = f"std::make_unique<{p.collection}>(nullptr, property, {'true' if p.row['unique'] else 'false'}{opp})"
            out += [f"{head} {{", f"        if (!{f}) {f} = {make};", f"        {f}->settle();",
                    f"        return qe::zero::Value::createCollectionValue(*{f});", "    }"]
        else:
            out += [f"{head} {{", f"        if (getOldContainmentProperty() == s.{p.opposite.member})",
                    f"            return detail::elementValue(getOldContainer(), s.cls_{p.type});",
                    f"        return qe::zero::Value::createEmptyElementValue(s.cls_{p.type});", "    }"]
    out += [f"    return {c.base_storage}::getOldValue(property, tag);", "}", ""]
    return out


def gen_builder(s, c):
    x, X = c.name, c.q
    bi = f"{x}::Impl::BuilderImpl"
    out = [f"{bi}::~BuilderImpl() = default;", ""]
    fb = "frameworkBuilder().getMask().set"
    for p in c.builder_fields:
        k, P, n, f = p.kind, p.cap, p.native, f"m_{p.name}"
        if k == "attr":
            out += [f"void {bi}::doSet{P}({p.param} value) {{", *literal_guard(p), f"    {f} = value;", f"    {fb}({p.index});",
                    "}", ""]
        elif k == "attrmap":
            out += [f"void {bi}::doAdd{P}(const {n}& value) {{", f"    {f}.push_back(value);", f"    {fb}({p.index});", "}", "",
                    f"void {bi}::doAdd{P}(const std::vector<{n}>& values) {{",
                    f"    {f}.insert({f}.end(), values.begin(), values.end());", f"    {fb}({p.index});", "}", ""]
        elif k == "ref":
            out += [f"void {bi}::doSet{P}(const {n}& value) {{", f"    {f} = value;", f"    {fb}({p.index});", "}", ""]
        elif k == "cont":
            out += [f"void {bi}::doSet{P}(std::unique_ptr<qe::zero::ModelElement::Builder> child) {{",
                    f"    {f} = std::move(child);", f"    {fb}({p.index});", "}", "",
                    f"{n} {bi}::get{P}() const {{", f"    if (!{f}) return {n}();",
                    f"    return qe::zero::handle_cast<{n}>(detail::createChild(frameworkBuilder(), *{f}));", "}", ""]
        elif k == "refs":
            out += [f"void {bi}::doAdd{P}(const {n}& value) {{", f"    {f}.push_back(value);", f"    {fb}({p.index});", "}", ""]
        else:
            out += [f"void {bi}::doAdd{P}(std::unique_ptr<qe::zero::ModelElement::Builder> child) {{",
                    f"    {f}.push_back(std::move(child));", f"    {fb}({p.index});", "}", ""]
    values = [p for p in c.builder_fields if p.kind in ("attr", "attrmap", "ref", "refs")]
    children = [p for p in c.builder_fields if p.kind in ("cont", "conts", "map")]
    out += [f"int {bi}::doSetOrAdd(const qe::zero::meta::Property& property, const qe::zero::Value& value) {{"]
    if values:
        out.append("    const MetaPackageVelmark_data& s = detail::schema();")
        for p in values:
            P = p.cap
            if p.kind == "attrmap":
                act = [f"value.checkCompatible(property->getType());", f"doAdd{P}(value.getDatatype<{p.native}>());"]
            elif p.kind == "refs":
                act = [f"doAdd{P}(detail::readValue<{p.native}>(value, property));"]
            else:
                act = [f"doSet{P}(detail::readValue<{p.native}>(value, property));"]
            out.append(f"    if (property == s.{p.member}) {{")
            out += [f"        {a}" for a in act] + [f"        return {p.index};", "    }"]
    out += ["    return -1;", "}", ""]
    out += [f"int {bi}::doSetOrAdd(const qe::zero::meta::Property& property, std::unique_ptr<qe::zero::ModelElement::Builder>& child) {{"]
    if children:
        out.append("    const MetaPackageVelmark_data& s = detail::schema();")
        for p in children:
            verb = "doSet" if p.kind == "cont" else "doAdd"
            out += [f"    if (property == s.{p.member} && detail::acceptsChild(child, property)) {{",
                    f"        {verb}{p.cap}(std::move(child));", f"        return {p.index};", "    }"]
    out += ["    return -1;", "}", ""]
    for arg in ("const qe::zero::Value& value", "std::unique_ptr<qe::zero::ModelElement::Builder>& child"):
        name = arg.split()[-1].lstrip("&")
        lower = f"m_base.setOrAddChain(property, {name})" if c.sup else "-1"
        out += [f"int {bi}::setOrAddChain(const qe::zero::meta::Property& property, {arg}) {{",
                f"    const int index = doSetOrAdd(property, {name});", f"    return index >= 0 ? index : {lower};", "}", ""]

    out += [f"void {bi}::resetChain() {{"]
    for p in c.builder_fields:
        f = f"m_{p.name}"
        if p.kind == "attr":
            out.append(f"    {f} = {p.default_literal()};")
        elif p.kind == "ref":
            out.append(f"    {f} = {p.native}();")
        elif p.kind == "cont":
            out.append(f"    {f}.reset();")
        else:
            out.append(f"    {f}.clear();")
    if c.sup:
        out.append("    m_base.resetChain();")
    out += ["}", ""]

    # adoptBuilderValues and cascadeCreation
    out += [f"void {x}::Impl::adoptBuilderValues(const BuilderImpl& builder) {{"]
    if c.sup:
        out.append(f"    {c.base_impl}::adoptBuilderValues(builder.base());")
    late = [p for p in c.builder_fields if p.kind in ("ref", "refs", "attrmap")]
    if late:
        out.append("    const boost::dynamic_bitset<>& mask = builder.frameworkBuilder().getMask();")
        for p in late:
            f = f"m_{p.name}"
            if p.kind == "ref":
                out.append(f"    if (mask.test({p.index})) set{p.cap}(builder.{f});")
            elif p.kind == "refs":
                out.append(f"    if (mask.test({p.index}))\n        for (const {p.native}& element : builder.{f}) {f}.add(element);")
            else:
                out.append(f"    if (mask.test({p.index}))\n        for (const {p.native}& value : builder.{f})\n"
                           f"            {f}.insert(value, qe::zero::CollisionResolution::KEEP_EXISTING);")
    out += ["}", ""]
    out += [f"void {x}::Impl::cascadeCreation(BuilderImpl& builder) {{"]
    kids = [p for p in c.builder_fields if p.kind in ("cont", "conts", "map")]
    if kids:
        out.append("    const boost::dynamic_bitset<>& mask = builder.frameworkBuilder().getMask();")
        for p in kids:
            f = f"m_{p.name}"
            if p.kind == "cont":
                out.append(f"    if (mask.test({p.index})) set{p.cap}(builder.get{p.cap}());")
            else:
                out += [f"    if (mask.test({p.index})) {{", f"        {f}.reserve({f}.size() + builder.{f}.size());",
                        f"        for (const std::unique_ptr<qe::zero::ModelElement::Builder>& child : builder.{f})",
                        f"            if (child) {f}.add(detail::createChild(builder.frameworkBuilder(), *child));", "    }"]
    if c.sup:
        out.append(f"    {c.base_impl}::cascadeCreation(builder.base());")
    out += ["}", ""]

    if not c.abstract:
        base = f"{x}::Impl::BuilderBase<{x}::Builder>"
        out += [f"{x}::Builder::Builder() : {base}({c.n + 1}) {{}}", "",
                f"{x}::Builder::Builder(const qe::zero::Model& model) : {base}(model, {c.n + 1}) {{}}", "",
                f"{x}::Builder::~Builder() = default;", "",
                f"qe::zero::meta::Class {x}::Builder::getMetaClass() const {{ return detail::schema().{c.member}; }}", ""]
        for arg in ("const qe::zero::Value& value", "std::unique_ptr<qe::zero::ModelElement::Builder>& child"):
            name = arg.split()[-1].lstrip("&")
            out += [f"int {x}::Builder::setOrAdd(const qe::zero::meta::Property& property, {arg}) {{",
                    f"    const int index = level{x}().setOrAddChain(property, {name});",
                    f"    if (index < 0) return qe::zero::ModelElement::Builder::setOrAdd(property, {name});",
                    "    getMask().set(static_cast<std::size_t>(index));", "    return index;", "}", ""]
        out += [f"bool {x}::Builder::reset() {{", f"    level{x}().resetChain();",
                "    getMask().reset();", "    return true;", "}", ""]
        out += [f"qe::zero::ModelElement {x}::Builder::doCreate(bool flag, const boost::uuids::uuid& uuid) {{",
                f"    {x}::Impl::BuilderImpl& level = level{x}();",
                "    return createFromBuilder(",
                "        flag,",
                "        [&] {",
                f"            {X} element(new {X}::Impl(level, uuid));",
                "            element.impl()->adoptBuilderValues(level);",
                "            return element;",
                "        },",
                "        [&](const qe::zero::ModelElement& element) {",
                f"            static_cast<{X}::Impl*>(element.impl())->cascadeCreation(level);",
                "        });", "}", ""]
    return out
