#pragma once
// The property-list value model: what plists, user defaults, notifications' user info and
// the records of the library hold (bool, integer, real, string, data, date, array, dictionary).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace foundation {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;
using Data = std::vector<uint8_t>;

// Seconds since 1970-01-01 UTC.
struct Date {
    double secondsSince1970 = 0;
    bool operator==(const Date&) const = default;
};

class Value {
public:
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, Data, Date, Array, Dictionary>;

    Value() = default;
    Value(bool b) : storage_(b) {}
    Value(int i) : storage_(int64_t{i}) {}
    Value(int64_t i) : storage_(i) {}
    Value(uint64_t i) : storage_(static_cast<int64_t>(i)) {}
    Value(double d) : storage_(d) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(Data d) : storage_(std::move(d)) {}
    Value(Date d) : storage_(d) {}
    Value(Array a) : storage_(std::move(a)) {}
    Value(Dictionary d) : storage_(std::move(d)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    bool isBool() const { return std::holds_alternative<bool>(storage_); }
    bool isInteger() const { return std::holds_alternative<int64_t>(storage_); }
    bool isReal() const { return std::holds_alternative<double>(storage_); }
    bool isNumber() const { return isBool() || isInteger() || isReal(); }
    bool isString() const { return std::holds_alternative<std::string>(storage_); }
    bool isData() const { return std::holds_alternative<Data>(storage_); }
    bool isDate() const { return std::holds_alternative<Date>(storage_); }
    bool isArray() const { return std::holds_alternative<Array>(storage_); }
    bool isDictionary() const { return std::holds_alternative<Dictionary>(storage_); }

    // Conversions as the platform's number and string objects make them: a number reads as
    // bool, integer or real; a string such as "YES", "1" or "2.5" reads as a number;
    // anything else gives the type's zero.
    bool boolValue() const;
    int64_t integerValue() const;
    double doubleValue() const;
    // The string, or the text of a number; empty for other kinds.
    std::string stringValue() const;

    // Typed access; null when the value is of another kind.
    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    const Data* data() const { return std::get_if<Data>(&storage_); }
    const Date* date() const { return std::get_if<Date>(&storage_); }
    const Array* array() const { return std::get_if<Array>(&storage_); }
    Array* array() { return std::get_if<Array>(&storage_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&storage_); }
    Dictionary* dictionary() { return std::get_if<Dictionary>(&storage_); }

    // Dictionary lookup; a null value when this is not a dictionary or has no such key.
    const Value& operator[](const std::string& key) const;

    const Storage& storage() const { return storage_; }
    bool operator==(const Value& other) const { return storage_ == other.storage_; }

private:
    Storage storage_;
};

} // namespace foundation
