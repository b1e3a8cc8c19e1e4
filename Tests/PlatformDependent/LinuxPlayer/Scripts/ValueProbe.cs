using System;
using System.Globalization;
using System.Reflection;
using HalvoEngine;

// Says, for every behaviour of the game's scripts in the scene, the number or flag each of its
// public fields holds as the scene stored it: one line a field,
// "ValueProbe: Class.field on GameObject = 0.25" (flags "True" or "False").
public class ValueProbe : MonoBehaviour
{
    // Before any game script's set-up or frame changes them.
    void Awake()
    {
        Assembly game = typeof(ScoreBoard).Assembly;
        foreach (HalvoEngine.Object found in FindObjectsOfType(typeof(MonoBehaviour)))
        {
            MonoBehaviour behaviour = (MonoBehaviour)found;
            Type type = behaviour.GetType();
            if (type.Assembly != game)
                continue;
            foreach (FieldInfo field in type.GetFields(BindingFlags.Public | BindingFlags.Instance))
            {
                Type kind = field.FieldType;
                if (kind == typeof(float) || kind == typeof(int) || kind == typeof(bool))
                    Debug.Log("ValueProbe: " + type.Name + "." + field.Name + " on " + behaviour.gameObject.name + " = " +
                              Convert.ToString(field.GetValue(behaviour), CultureInfo.InvariantCulture));
            }
        }
    }
}
