#pragma once
// The game's scripts in the sample: a script asset for every class of Game/Scripts, and script
// components stored with their field values. Storing a script component's fields needs an
// instance of its class, so the data builder starts the managed runtime on the assemblies it has
// copied into the Data folder; it never runs a frame, and no script method but the class's
// constructor (its field initialisers) runs while the sample is written.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Utilities/Vector3.h"

#include <string>
#include <vector>

class DataFolderBuilder;
class MonoBehaviour;
class MonoScript;
class Object;
namespace Halvo
{
class GameObject;
}

// Scripts that only tests use: an assembly of them copied into the bundle beside the game's,
// loaded by the player from its own slot, and behaviours of its classes added to the sample's
// scenes, each on a new game object named after its class. They let a test run the real player on
// the real sample with a probe of its own.
struct TestBehaviour
{
    int scene = 0;
    std::string className;
};
struct TestScriptOptions
{
    std::string assemblyPath;
    std::vector<TestBehaviour> behaviours;
};

// Reads "SCENE:CLASS" (scene 0 start-up, 1 menu, 2 match). False for any other form.
bool ParseTestBehaviour(const std::string& text, TestBehaviour& behaviour);

// The test scripts the next AddGameScripts adds; none unless set.
void SetTestScripts(const TestScriptOptions& options);

// The game's script classes, one per file of Game/Scripts, each named after its file.
std::vector<std::string> GetGameScriptClasses();

// Starts the managed runtime on the Data folder's assemblies (once per process; later calls keep
// the first start), adds a script asset for each game script class to the script host stored in
// "mainData" and links the assets to their classes. With test scripts set, it also copies their
// assembly (and its symbol file, when there is one) into the Data folder, stores a script asset for
// each class the test behaviours name and adds those behaviours to their scenes, which must have
// been added. False with a message when the runtime does not start, an assembly does not load, a
// named class is no script component or a scene is missing.
bool AddGameScripts(DataFolderBuilder& builder, std::string& error);

// A script component of the game script class added to the game object, with its class's default
// field values. It is added as a stored one is loaded, without Awake, OnEnable or Start. Null with
// a message when the class is not among the game's scripts or cannot be made.
MonoBehaviour* AddScriptComponent(Halvo::GameObject& gameObject, const std::string& className, std::string& error);

// Sets a serialized field of the component's instance before it is stored. False with a message
// naming the class and the field when there is no such field or it holds another type: a float,
// an int, a bool, a string, a Vector3, a reference to an engine object (null allowed), an array
// of such references (the array takes the objects in order; null entries allowed) or an animation
// curve (the field's curve takes a copy of the keys and wrap modes).
bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, float value, std::string& error);
bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, int value, std::string& error);
bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, bool value, std::string& error);
bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, const std::string& value, std::string& error);
bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, const Vector3f& value, std::string& error);
bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, Object* value, std::string& error);
bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, const std::vector<Object*>& values, std::string& error);
bool SetScriptField(MonoBehaviour& behaviour, const std::string& field, const AnimationCurve& value, std::string& error);
