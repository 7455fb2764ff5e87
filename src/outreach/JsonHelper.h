// Arrays as JSON: a wrapper object whose one member "Items" holds the array. Nothing in the game calls it;
// it is kept for tools that exchange entry lists. Reading follows the reply rules: a text that is not
// such an object, or whose Items is not an array, gives no items; an item that is not an object is read
// as an item with every member missing.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

struct JsonHelper {
    template <class T>
    struct Wrapper {
        std::vector<T> Items;
    };

    template <class T>
    static std::string ToJson(const std::vector<T>& array) {
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (const T& item : array) {
            nlohmann::ordered_json j;
            to_json(j, item);
            items.push_back(std::move(j));
        }
        nlohmann::ordered_json wrapper;
        wrapper["Items"] = std::move(items);
        return wrapper.dump();
    }

    template <class T>
    static std::vector<T> FromJson(std::string_view json) {
        Wrapper<T> wrapper;
        nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
        if (!doc.is_object()) return {};
        auto it = doc.find("Items");
        if (it == doc.end() || !it->is_array()) return {};
        for (const auto& element : *it) {
            T item{};
            from_json(element, item);
            wrapper.Items.push_back(std::move(item));
        }
        return wrapper.Items;
    }
};
