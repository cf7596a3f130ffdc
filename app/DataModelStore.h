#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

/** The registry that maps each model's short name ("Transport", "Bars", "Markers"...) to the model.

    The models belong to TheApp; the registry only points at them. It is filled once at start-up and
    read-only afterwards, so it has no lock. Message thread only.
*/
class DataModelStore
{
public:
    DataModelStore();

    /** Registers (or replaces) the model under a name. Only the start-up sequence calls this. */
    template <typename ModelType>
    void Add (const std::string& name, ModelType* model)
    {
        m_models.insert_or_assign (name, Entry { model, typeid (ModelType) });
    }

    /** The model registered under the name, as the class the caller expects; never null.
        A name that is not registered is a programming error and throws a text.
    */
    template <typename ModelType>
    ModelType* Get (const std::string& name) const
    {
        const auto found = m_models.find (name);

        if (found == m_models.end())
            throw notFoundText;

        // Casting the untyped pointer to any other class would be undefined, so a wrong type is
        // treated like a wrong name.
        if (found->second.type != std::type_index (typeid (ModelType)))
            throw wrongTypeText;

        return static_cast<ModelType*> (found->second.model);
    }

    /** How many names are registered. */
    size_t size() const noexcept { return m_models.size(); }

    static constexpr const char* notFoundText = "DataModelStore::Get: data model name was not found.";
    static constexpr const char* wrongTypeText = "DataModelStore::Get: data model has another type.";

private:
    struct Entry
    {
        void* model;
        std::type_index type;
    };

    std::unordered_map<std::string, Entry> m_models;
};
