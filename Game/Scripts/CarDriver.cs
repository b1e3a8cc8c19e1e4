using System.Globalization;
using HalvoEngine;

// Drives its car: every wheel's motor for the first seconds, the front two (the first two of the
// list) steered a little, then every wheel's brake and no motor, once; says when it brakes.
public class CarDriver : MonoBehaviour
{
    // Front left, front right, then the others; the scene stores its own values.
    public WheelCollider[] wheels;
    public float motorTorque = 1f;
    public float brakeTorque = 1f;
    public float steerAngle = 0f;
    public float driveSeconds = 2f;

    bool braking;

    void Start()
    {
        for (int i = 0; i < wheels.Length; ++i)
        {
            wheels[i].motorTorque = motorTorque;
            wheels[i].steerAngle = i < 2 ? steerAngle : 0f;
        }
    }

    void FixedUpdate()
    {
        if (braking || Time.time < driveSeconds)
            return;
        braking = true;
        foreach (WheelCollider wheel in wheels)
        {
            wheel.motorTorque = 0f;
            wheel.steerAngle = 0f;
            wheel.brakeTorque = brakeTorque;
        }
        Debug.Log("CarDriver: braking at t = " + Time.time.ToString(CultureInfo.InvariantCulture));
    }
}
