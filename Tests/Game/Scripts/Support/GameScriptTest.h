#pragma once
// The game's scripts in a running frame: behaviours of the game's own assembly on game objects
// built in code, driven by the frame managers on the test's clock, their fields read and written
// as the scene data would store them.
#include "Runtime/Utilities/Vector3.h"
#include "Tests/Mono/Support/BehaviourTestSupport.h"

#include <string>
#include <vector>

class Transform;

class GameScriptTest : public ScriptBehaviourTest
{
public:
    // A game object with a Transform at the position.
    Halvo::GameObject& NewObjectAt(const std::string& name, const Vector3f& position);
    // A behaviour of a class of the game's scripts.
    MonoBehaviour& AddGameScript(Halvo::GameObject& gameObject, const std::string& className);

    static float GetFloat(MonoBehaviour& behaviour, const char* field);
    static int GetInt(MonoBehaviour& behaviour, const char* field);
    static bool GetBool(MonoBehaviour& behaviour, const char* field);
    static void SetFloat(MonoBehaviour& behaviour, const char* field, float value);
    static void SetBool(MonoBehaviour& behaviour, const char* field, bool value);
    static void SetInt(MonoBehaviour& behaviour, const char* field, int value);
    // The engine object a reference field names, or null.
    static Object* GetObject(MonoBehaviour& behaviour, const char* field);
    // Stores the engine object's twin (or null) in a reference field, as a scene's stored
    // reference would be.
    static void SetObject(MonoBehaviour& behaviour, const char* field, Object* object);
    // Stores an array of the objects' twins (null entries allowed) in an array field.
    static void SetObjects(MonoBehaviour& behaviour, const char* field, const std::vector<Object*>& objects);
};

Vector3f PositionOf(Halvo::GameObject& gameObject);
void MoveTo(Halvo::GameObject& gameObject, const Vector3f& position);
