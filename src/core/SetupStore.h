// The program's one setup record and the one way to change it. Every change goes through the
// store, which tells whoever follows the record which fields it touched (open windows take new
// colours and fonts at once). GUI thread only.
#pragma once
#include <QObject>
#include <type_traits>
#include <utility>

#include "core/SetupFields.h"
#include "core/SetupRecord.h"

namespace core {

class SetupStore : public QObject {
    Q_OBJECT

public:
    SetupStore() = default;  // every field zero, as before the data file is read

    const SetupRecord& record() const { return record_; }

    // Runs edit on the record and tells the fields whose values it changed; nothing when none.
    template <class Edit>
    void update(Edit&& edit)
    {
        const SetupRecord before = record_;
        std::forward<Edit>(edit)(record_);
        tell(DifferingFields(before, record_));
    }
    template <class T>
    void set(T SetupRecord::*member, std::type_identity_t<T> value)
    {
        update([&](SetupRecord& r) { r.*member = std::move(value); });
    }
    // A field by its table entry (what a settings control edits). False, changing nothing, when
    // the value is not of the field's type or outside its limits.
    bool set(const SetupField& field, const SetupValue& value);
    SetupValue get(const SetupField& field) const { return GetSetupValue(record_, field); }
    // The record read at start-up, with the bytes it came from.
    void replace(const SetupRecord& record);

signals:
    void changed(const core::SetupFieldSet& fields);

private:
    void tell(const SetupFieldSet& fields);

    SetupRecord record_;
};

}  // namespace core
