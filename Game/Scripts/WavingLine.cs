using System;
using HalvoEngine;

// Waves the line renderer it is given slowly above the pitch: a row of points along x whose
// heights follow a sine wave running along the line.
public class WavingLine : MonoBehaviour
{
    public LineRenderer line;
    public int points = 12;
    public float length = 2f;
    // Units up and down, and radians a second.
    public float amplitude = 0.12f;
    public float speed = 2f;

    void Start()
    {
        line.SetVertexCount(points);
        Wave();
        Debug.Log("WavingLine: " + points + " points over " + length + " units");
    }

    void Update()
    {
        Wave();
    }

    void Wave()
    {
        for (int i = 0; i < points; ++i)
        {
            float x = length * i / (points - 1) - length / 2f;
            float y = amplitude * (float)Math.Sin(speed * Time.time + i * 0.7);
            line.SetPosition(i, new Vector3(x, y, 0f));
        }
    }
}
