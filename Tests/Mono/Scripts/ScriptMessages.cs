using System.Collections;
using HalvoEngine;

// Message methods checked against the argument each message carries.

public class AcceptedMessages : MonoBehaviour
{
    void OnCollisionEnter(Collision collision) {}
    void OnCollisionExit(object collision) {}
    void OnCollisionStay() {}
    void OnTriggerEnter(Component other) {}
    void OnTriggerExit(Collider other) {}
    void OnTriggerStay(object other) {}
    void OnLevelWasLoaded(int level) {}
    void OnApplicationPause(bool paused) {}
    void OnJointBreak(float force) {}
    void OnControllerColliderHit(string anything) {}
    IEnumerator OnApplicationQuit() { yield return null; }
    void OnBecameVisible() {}
}

public class RefusedMessages : MonoBehaviour
{
    void OnCollisionEnter(Rigidbody body) {}
    void OnTriggerEnter(Rigidbody body) {}
    void OnLevelWasLoaded(float level) {}
    void OnApplicationQuit(int code) {}
    void OnJointBreak(float force, int extra) {}
    void OnApplicationPause(int paused) {}
}

// One parameter of each kind, for the message parameter rules.
public class MessageParameters : MonoBehaviour
{
    void TakesNothing() {}
    void TakesObject(object value) {}
    void TakesCollision(Collision value) {}
    void TakesComponent(Component value) {}
    void TakesRigidbody(Rigidbody value) {}
    void TakesInt(int value) {}
    void TakesFloat(float value) {}
    void TakesBool(bool value) {}
    void TakesString(string value) {}
    void TakesVector3(Vector3 value) {}
    void TakesTwo(int a, int b) {}
}
