using System;
using Object = HalvoEngine.Object;
using System.Reflection;
using HalvoEngine;

// Says, for every behaviour of the game's scripts in the scene, whether each of its public fields
// that refers to an engine object or a style holds one, as the scene stored it: one line a field,
// "ReferenceProbe: Class.field on GameObject = set", "null", or for an array "k of n set".
public class ReferenceProbe : MonoBehaviour
{
    // Before any game script's Start fills the fields it finds for itself.
    void Awake()
    {
        Assembly game = typeof(ScoreBoard).Assembly;
        foreach (Object found in FindObjectsOfType(typeof(MonoBehaviour)))
        {
            MonoBehaviour behaviour = (MonoBehaviour)found;
            Type type = behaviour.GetType();
            if (type.Assembly != game)
                continue;
            foreach (FieldInfo field in type.GetFields(BindingFlags.Public | BindingFlags.Instance))
            {
                string state = Describe(field.FieldType, field.GetValue(behaviour));
                if (state != null)
                    Debug.Log("ReferenceProbe: " + type.Name + "." + field.Name + " on " + behaviour.gameObject.name + " = " + state);
            }
        }
    }

    // Null for a field that holds neither an engine object, nor a style, nor an array of them.
    static string Describe(Type type, object value)
    {
        if (type.IsArray && IsReference(type.GetElementType()))
        {
            Array items = (Array)value;
            if (items == null)
                return "null";
            int set = 0;
            foreach (object item in items)
                set += IsSet(item) ? 1 : 0;
            return set + " of " + items.Length + " set";
        }
        if (!IsReference(type))
            return null;
        return IsSet(value) ? "set" : "null";
    }

    static bool IsReference(Type type)
    {
        return typeof(Object).IsAssignableFrom(type) || type == typeof(GUIStyle);
    }

    // An engine object that is missing or destroyed counts as not set.
    static bool IsSet(object value)
    {
        if (value is Object)
            return (Object)value;
        return value != null;
    }
}
