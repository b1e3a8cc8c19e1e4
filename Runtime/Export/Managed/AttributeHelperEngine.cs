using System;
using System.Collections.Generic;

namespace HalvoEngine
{
// Reads the attributes of script classes for the engine.
public static class AttributeHelperEngine
{
    // The component types the class and its script base classes ask for, or null when none do.
    public static Type[] GetRequiredComponents(Type klass)
    {
        List<Type> required = null;
        while (klass != null && klass != typeof(MonoBehaviour))
        {
            object[] attributes = klass.GetCustomAttributes(typeof(ComponentRequirementAttribute), false);
            Type baseClass = klass.BaseType;
            foreach (object attribute in attributes)
            {
                ComponentRequirementAttribute requirement = (ComponentRequirementAttribute)attribute;
                // The common case, one attribute on a direct script class, answers without a list.
                if (required == null && attributes.Length == 1 && baseClass == typeof(MonoBehaviour))
                    return new Type[] { requirement.m_Type0, requirement.m_Type1, requirement.m_Type2 };
                if (required == null)
                    required = new List<Type>();
                if (requirement.m_Type0 != null)
                    required.Add(requirement.m_Type0);
                if (requirement.m_Type1 != null)
                    required.Add(requirement.m_Type1);
                if (requirement.m_Type2 != null)
                    required.Add(requirement.m_Type2);
            }
            klass = baseClass;
        }
        return required == null ? null : required.ToArray();
    }

    public static bool CheckIsEditorScript(Type klass)
    {
        while (klass != null && klass != typeof(MonoBehaviour))
        {
            if (klass.GetCustomAttributes(typeof(RunInEditModeAttribute), false).Length > 0)
                return true;
            klass = klass.BaseType;
        }
        return false;
    }
}
}
