/*
 * Answers the ledger's master data as read-only late-bound snapshot objects: accounts, currencies,
 * items, item classes and the fiscal profile. Each GLData member reads the open ledger through
 * onLedger at the time of the call and copies the row into a new snapshot object, so no object
 * follows later changes to the ledger. Lookups by account, currency or item class id raise a
 * NotFound StoreError for an unknown id. Item lookups and account keys answer nothing instead.
 * Recordsets of item classes share one field list, so GetAccountItem and ItemClassSet answer the
 * same three columns.
 */
#include "services/GLData.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contract/RecordFields.h"
#include "foundation/Recordset.h"
#include "services/HostContext.h"

namespace host {

namespace {

using automation::Args;
using automation::Members;
using automation::ObjectRef;
using automation::Variant;
using automation::VarType;

constexpr std::string_view kSource = GLData::className;

// The fields of a recordset of item classes: the class id, number and name.
std::vector<std::string> itemClassFields()
{
    // Both recordsets of item classes are built with these three fields, and each row is pushed in
    // the same order: id, number, name.
    return {std::string(budget::field::kItemClassID), std::string(budget::field::kNumber),
            std::string(budget::field::kName)};
}

// The late-bound objects GLData answers: snapshots of one ledger row, read
// only.

class GLAccount final : public automation::Dispatch<GLAccount> {
public:
    static constexpr std::string_view className = "GLAccount";
    explicit GLAccount(store::Account a) : m_a(std::move(a)) {}

    static void describe(Members<GLAccount>& m)
    {
        namespace gl_data = budget::service::gl_data;
        m.property(gl_data::kAccountID, [](GLAccount& s, const Args&) { return Variant(s.m_a.id); });
        m.property(gl_data::kNumber, [](GLAccount& s, const Args&) { return Variant(s.m_a.number); });
        m.property(gl_data::kName, [](GLAccount& s, const Args&) { return Variant(s.m_a.name); });
        m.property("FullName", [](GLAccount& s, const Args&) { return Variant(s.m_a.fullName); });
        m.property(gl_data::kDetail, [](GLAccount& s, const Args&) { return Variant(s.m_a.detail); });
        // The editor only tells "no item classes" (0) from "some"; the
        // account's own id is a stable non-zero value for the latter.
        m.property(gl_data::kDetailID,
                   [](GLAccount& s, const Args&) { return Variant(s.m_a.itemClassIds.empty() ? 0 : s.m_a.id); });
        m.property(gl_data::kCurrencyID, [](GLAccount& s, const Args&) { return Variant(s.m_a.currencyId); });
        m.property("ParentID", [](GLAccount& s, const Args&) { return Variant(s.m_a.parentId); });
        m.property("ItemClassCount", [](GLAccount& s, const Args&) {
            return Variant(static_cast<std::int32_t>(s.m_a.itemClassIds.size()));
        });
        // Number is the default member, so reading the object without naming a member gives the
        // account number.
        m.defaultMember(gl_data::kNumber);
    }

private:
    store::Account m_a;
};

class GLCurrency final : public automation::Dispatch<GLCurrency> {
public:
    static constexpr std::string_view className = "GLCurrency";
    explicit GLCurrency(store::Currency c) : m_c(std::move(c)) {}

    static void describe(Members<GLCurrency>& m)
    {
        namespace gl_data = budget::service::gl_data;
        m.property(gl_data::kCurrencyID, [](GLCurrency& s, const Args&) { return Variant(s.m_c.id); });
        m.property(gl_data::kNumber, [](GLCurrency& s, const Args&) { return Variant(s.m_c.number); });
        m.property(gl_data::kName, [](GLCurrency& s, const Args&) { return Variant(s.m_c.name); });
        m.property(gl_data::kOperator, [](GLCurrency& s, const Args&) { return Variant(s.m_c.op); });
        m.property(gl_data::kExchangeRate, [](GLCurrency& s, const Args&) { return Variant(s.m_c.rate); });
        m.defaultMember(gl_data::kName);
    }

private:
    store::Currency m_c;
};

class GLItem final : public automation::Dispatch<GLItem> {
public:
    static constexpr std::string_view className = "GLItem";
    explicit GLItem(store::Item i) : m_i(std::move(i)) {}

    static void describe(Members<GLItem>& m)
    {
        namespace gl_data = budget::service::gl_data;
        m.property(gl_data::kItemID, [](GLItem& s, const Args&) { return Variant(s.m_i.id); });
        m.property("ItemClassID", [](GLItem& s, const Args&) { return Variant(s.m_i.classId); });
        m.property(gl_data::kNumber, [](GLItem& s, const Args&) { return Variant(s.m_i.number); });
        m.property(gl_data::kName, [](GLItem& s, const Args&) { return Variant(s.m_i.name); });
        m.property(gl_data::kDetail, [](GLItem& s, const Args&) { return Variant(s.m_i.detail); });
        m.property("ParentID", [](GLItem& s, const Args&) { return Variant(s.m_i.parentId); });
        m.defaultMember(gl_data::kNumber);
    }

private:
    store::Item m_i;
};

class GLItemClass final : public automation::Dispatch<GLItemClass> {
public:
    static constexpr std::string_view className = "GLItemClass";
    explicit GLItemClass(store::ItemClass c) : m_c(std::move(c)) {}

    static void describe(Members<GLItemClass>& m)
    {
        namespace gl_data = budget::service::gl_data;
        m.property("ItemClassID", [](GLItemClass& s, const Args&) { return Variant(s.m_c.id); });
        m.property(gl_data::kNumber, [](GLItemClass& s, const Args&) { return Variant(s.m_c.number); });
        m.property(gl_data::kName, [](GLItemClass& s, const Args&) { return Variant(s.m_c.name); });
        m.defaultMember(gl_data::kName);
    }

private:
    store::ItemClass m_c;
};

class GLItemClassSet final : public automation::Dispatch<GLItemClassSet> {
public:
    static constexpr std::string_view className = "GLItemClassSet";
    explicit GLItemClassSet(std::shared_ptr<foundation::Recordset> rs) : m_rs(std::move(rs)) {}

    static void describe(Members<GLItemClassSet>& m)
    {
        namespace gl_data = budget::service::gl_data;
        // The same Recordset object answers each read of this property, so its cursor position is
        // shared by all readers.
        m.property(gl_data::kRecordset, [](GLItemClassSet& s, const Args&) { return Variant(s.m_rs); });
        // recordCount is taken from the recordset held here.
        m.property("Count", [](GLItemClassSet& s, const Args&) { return Variant(s.m_rs->recordCount()); });
    }

private:
    std::shared_ptr<foundation::Recordset> m_rs;
};

store::Fiscal fiscalOf(store::Ledger& l)
{
    const store::Fiscal f = l.fiscal();
    // A current year of 0 is taken to mean that the ledger has no fiscal set-up, so both profile
    // methods raise NotFound rather than answer 0.
    if (f.currentYear == 0)
        throw store::StoreError(store::ErrorKind::NotFound,
                                "the ledger has no fiscal set-up (current year and period count)");
    return f;
}

class GLSystemProfile final : public automation::Dispatch<GLSystemProfile> {
public:
    static constexpr std::string_view className = "GLSystemProfile";

    static void describe(Members<GLSystemProfile>& m)
    {
        namespace gl_data = budget::service::gl_data;
        m.method(gl_data::kGLGetPeriodCount, 0, 0, [](GLSystemProfile&, const Args&) {
            return onLedger(kSource, [](store::Ledger& l) { return Variant(fiscalOf(l).periodCount); });
        });
        m.method(gl_data::kGLGetCurrentYear, 0, 0, [](GLSystemProfile&, const Args&) {
            return onLedger(kSource, [](store::Ledger& l) { return Variant(fiscalOf(l).currentYear); });
        });
    }
};

// Wraps a found row in a new object of type T, or answers nothing when the optional is empty, so
// callers need no separate not-found branch.
template <class T, class Row>
Variant objectOr(const std::optional<Row>& row)
{
    return row ? Variant(std::make_shared<T>(*row)) : Variant::nothing();
}

Variant getAccount(const Variant& key)
{
    // The type of the key decides the lookup: text is an account number, numeric types are an
    // account id, and empty, missing or null keys answer nothing.
    switch (key.type()) {
    case VarType::String:
        return onLedger(kSource,
                        [&](store::Ledger& l) { return objectOr<GLAccount>(l.accountByNumber(key.asString())); });
    case VarType::Int16:
    case VarType::Int32:
    case VarType::Double: {
        const double d = key.toDouble();
        // Only whole numbers within the 32-bit range are ids: 3.0 looks up id 3, while 12.5 or
        // 3e10 answer nothing without touching the ledger.
        if (std::trunc(d) != d || std::fabs(d) > 2147483647.0)
            return Variant::nothing();
        const auto id = static_cast<int>(d);
        return onLedger(kSource, [&](store::Ledger& l) { return objectOr<GLAccount>(l.account(id)); });
    }
    case VarType::Empty:
    case VarType::Missing:
    case VarType::Null:
        return Variant::nothing();
    // Any other type, such as an object or a date, raises TypeMismatch naming that type.
    default:
        raiseError(automation::err::TypeMismatch,
                   std::string("GetAccount takes an account number or id, not ") + automation::typeName(key.type()),
                   kSource);
    }
}

// For example, notFound("currency", 7) gives "currency 7 does not exist".
std::string notFound(std::string_view what, std::int32_t id)
{
    return std::string(what) + " " + std::to_string(id) + " does not exist";
}

}  // namespace

// Other views get the same object GetItem answers, so an item reads the same members wherever it
// comes from.
automation::ObjectRef GLData::itemObject(store::Item item)
{
    return std::make_shared<GLItem>(std::move(item));
}

void GLData::describe(Members<GLData>& m)
{
    namespace gl_data = budget::service::gl_data;
    m.method(gl_data::kGetAccount, 1, 1, [](GLData&, const Args& a) { return getAccount(a[0]); });

    m.method(gl_data::kGetAccountFullName, 1, 1, [](GLData&, const Args& a) {
        const std::int32_t id = a.int32(0);
        // Unlike GetAccount, an unknown id here raises NotFound instead of answering nothing.
        return onLedger(kSource, [&](store::Ledger& l) {
            const auto account = l.account(id);
            if (!account)
                throw store::StoreError(store::ErrorKind::NotFound, notFound("account", id));
            return Variant(account->fullName);
        });
    });

    m.method(gl_data::kGetCurrency, 1, 1, [](GLData&, const Args& a) {
        const std::int32_t id = a.int32(0);
        return onLedger(kSource, [&](store::Ledger& l) {
            auto currency = l.currency(id);
            if (!currency)
                throw store::StoreError(store::ErrorKind::NotFound, notFound("currency", id));
            // The optional's row is moved into the new GLCurrency, which then owns its copy of the
            // row.
            return Variant(std::make_shared<GLCurrency>(std::move(*currency)));
        });
    });

    // The second argument is the item id, used when no code is given; the
    // code wins when both are.
    m.method(gl_data::kGetItem, 1, 3, [](GLData&, const Args& a) {
        const std::int32_t classId = a.int32(0);
        // A given code wins: the item is looked up by class and number, and the item id is not
        // read at all.
        if (a.given(2)) {
            const std::string code = a.string(2);
            return onLedger(kSource, [&](store::Ledger& l) { return objectOr<GLItem>(l.itemByNumber(classId, code)); });
        }
        // With neither a code nor an item id there is nothing to look up, so the answer is
        // nothing.
        if (!a.given(1))
            return Variant::nothing();
        const std::int32_t itemId = a.int32(1);
        return onLedger(kSource, [&](store::Ledger& l) {
            auto item = l.item(itemId);
            // An item found by id that belongs to another class is dropped, so GetItem(2, 15)
            // answers nothing when item 15 is of class 3.
            if (item && item->classId != classId)
                item.reset();
            return objectOr<GLItem>(item);
        });
    });

    m.method(gl_data::kGetAccountItem, 1, 1, [](GLData&, const Args& a) {
        const std::int32_t id = a.int32(0);
        return onLedger(kSource, [&](store::Ledger& l) {
            const auto account = l.account(id);
            if (!account)
                throw store::StoreError(store::ErrorKind::NotFound, notFound("account", id));
            std::vector<foundation::Recordset::Row> rows;
            // Rows follow the account's own order of item class ids, not the ids' numeric order.
            for (const int classId : account->itemClassIds) {
                const auto c = l.itemClass(classId);
                rows.push_back(
                    {Variant(classId), Variant(c ? c->number : std::string()), Variant(c ? c->name : std::string())});
            }
            return Variant(std::make_shared<foundation::Recordset>(itemClassFields(), std::move(rows)));
        });
    });

    m.method(gl_data::kGetItemClass, 1, 1, [](GLData&, const Args& a) {
        const std::int32_t id = a.int32(0);
        return onLedger(kSource, [&](store::Ledger& l) {
            auto c = l.itemClass(id);
            if (!c)
                throw store::StoreError(store::ErrorKind::NotFound, notFound("item class", id));
            return Variant(std::make_shared<GLItemClass>(std::move(*c)));
        });
    });

    // Each read of this property builds a new recordset and a new wrapper from the ledger's item
    // classes at that moment.
    m.property(gl_data::kItemClassSet, [](GLData&, const Args&) {
        return onLedger(kSource, [](store::Ledger& l) {
            std::vector<foundation::Recordset::Row> rows;
            for (const store::ItemClass& c : l.itemClasses())
                rows.push_back({Variant(c.id), Variant(c.number), Variant(c.name)});
            auto rs = std::make_shared<foundation::Recordset>(itemClassFields(), std::move(rows));
            return Variant(std::make_shared<GLItemClassSet>(std::move(rs)));
        });
    });

    // The profile object holds no ledger data; each of its methods reads the fiscal set-up when
    // called.
    m.property(gl_data::kSystemProfile,
               [](GLData&, const Args&) { return Variant(std::make_shared<GLSystemProfile>()); });
}

}  // namespace host
