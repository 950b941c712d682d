#pragma once
// The binding every single-field control (edit box, label, lookup) has to one field of
// a data source: one field link whose notices go to the handlers the control gives,
// and the accessors the control offers for it.
//
// The link is the control's own and goes with it: it leaves its source quietly, so no
// notice reaches a control being destroyed, and no control unbinds in its destructor
// (that would disable it and move the focus while its window is torn down).

#include "database/DataSource.h"

#include <functional>
#include <utility>

class FieldLink final : public db::FieldDataLink {
public:
    struct Handlers {
        std::function<void()> activeChanged;  // opened or closed, the field came or went
        std::function<void()> dataChanged;    // the value to show changed
        std::function<void()> stateChanged;   // the dataset's state changed
        std::function<void()> updateData;     // put pending text into the field; may throw,
                                              // which stops the store or move that asked
    };
    explicit FieldLink(Handlers handlers) : handlers_(std::move(handlers)) {}

    void FieldActiveChanged() override { call(handlers_.activeChanged); }
    void FieldDataChanged() override { call(handlers_.dataChanged); }
    void FieldStateChanged() override { call(handlers_.stateChanged); }
    void FieldUpdateData() override { call(handlers_.updateData); }

private:
    static void call(const std::function<void()>& f) {
        if (f) f();
    }
    Handlers handlers_;
};

// Mixed into a control next to its widget class; the control's Q_PROPERTY DataField
// reads and writes through these.
class FieldBound {
public:
    // The link tells the control of a new source or field, which updates it.
    void SetDataSource(db::DataSource* source) { link_.SetDataSource(source); }
    db::DataSource* DataSource() const { return link_.GetDataSource(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    QString DataField() const { return link_.FieldName(); }

protected:
    explicit FieldBound(FieldLink::Handlers handlers) : link_(std::move(handlers)) {}
    ~FieldBound() = default;
    FieldBound(const FieldBound&) = delete;
    FieldBound& operator=(const FieldBound&) = delete;

    FieldLink link_;
};
